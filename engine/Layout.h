// A screen's layout as a tree of elements: what an HTML layout file holds,
// already parsed. The engine turns it into screen objects.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tovalo {

struct LayoutNode {
  std::string tag;                                        // "div", "button", ...
  std::map<std::string, std::string, std::less<>> attrs;  // "data-name" -> "tmpdare"
  std::string text;                                       // the element's own text
  std::vector<LayoutNode> children;                       // elements only, in order

  bool Has(std::string_view key) const { return attrs.find(key) != attrs.end(); }
  std::string_view Get(std::string_view key) const {
    auto it = attrs.find(key);
    return it == attrs.end() ? std::string_view() : std::string_view(it->second);
  }
};

// Where layouts come from: files for native runs, the page for the browser.
class LayoutSource {
 public:
  virtual ~LayoutSource() = default;
  // The root element of the named screen (its <body>); false and error when missing.
  virtual bool Load(std::string_view screen, LayoutNode& root, std::string& error) = 0;
};

}  // namespace tovalo
