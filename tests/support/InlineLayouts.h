// Layouts written inline by a test, by screen name; optionally the real files behind them.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/Layout.h"
#include "platform/native/HtmlLayout.h"

class InlineLayouts : public tovalo::LayoutSource {
 public:
  InlineLayouts() = default;
  // Screens the test does not give come from the files of folder.
  explicit InlineLayouts(std::string folder) : files_(std::make_unique<tovalo::HtmlLayoutSource>(std::move(folder))) {}

  bool Load(std::string_view screen, tovalo::LayoutNode& root, std::string& error) override {
    auto it = html.find(screen);
    if (it != html.end()) return tovalo::ParseHtmlLayout(it->second, root, &error);
    if (files_) return files_->Load(screen, root, error);
    error = "no such screen";
    return false;
  }

  std::map<std::string, std::string, std::less<>> html;

 private:
  std::unique_ptr<tovalo::HtmlLayoutSource> files_;
};
