// The ids of the challenges of one kind already shown in a category, kept in
// the preferences as "12,7,40". The text in the store is the truth; an index of
// its pieces is kept in step so that a test or a count costs the same however
// long the list has grown.
#pragma once

#include <string>
#include <unordered_set>

#include "engine/Services.h"

class DoneList {
 public:
  DoneList(tovalo::PreferenceStore& prefs, std::string keyPrefix) : prefs_(&prefs), prefix_(std::move(keyPrefix)) {}

  static std::string Key(const std::string& prefix, int category) { return prefix + std::to_string(category); }

  // Whether the category's text holds a piece that is exactly id in decimal.
  bool Contains(int category, std::int32_t id);
  // Appends id (",id" after an existing text, the id alone for a new key).
  void Add(int category, std::int32_t id);
  // 0 when the key is absent, else the number of pieces between commas.
  int Count(int category);
  void Clear(int category);

 private:
  void Sync(int category);

  tovalo::PreferenceStore* prefs_;
  std::string prefix_;
  std::string key_;  // the key the index below describes
  bool loaded_ = false;
  bool present_ = false;
  int pieces_ = 0;
  std::unordered_set<std::string> ids_;
};
