// Screen layouts read from HTML files: layout/<Screen>.html, parsed with gumbo.
#pragma once

#include <string>

#include "engine/Layout.h"

namespace tovalo {

// Parses an HTML document; root becomes its <body>. False and *error when the
// text has no body.
bool ParseHtmlLayout(const std::string& html, LayoutNode& root, std::string* error);

class HtmlLayoutSource : public LayoutSource {
 public:
  explicit HtmlLayoutSource(std::string folder) : folder_(std::move(folder)) {}
  bool Load(std::string_view screen, LayoutNode& root, std::string& error) override;

 private:
  std::string folder_;
};

}  // namespace tovalo
