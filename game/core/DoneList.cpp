/*
 * Mirrors one category's stored list in memory. Each public method calls Sync first, and Add and
 * Clear then change the store and the index together.
 */
#include "DoneList.h"

void DoneList::Sync(int category) {
  std::string key = Key(prefix_, category);
  // The text is read again only when the category changes, so while a key is loaded its writes
  // must go through this object.
  if (loaded_ && key == key_) return;
  key_ = std::move(key);
  loaded_ = true;
  ids_.clear();
  pieces_ = 0;
  present_ = prefs_->HasKey(key_);
  if (!present_) return;
  const std::string text = prefs_->GetString(key_);
  std::size_t start = 0;
  while (true) {
    std::size_t comma = text.find(',', start);
    ids_.insert(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    // Counts repeats and empty pieces, unlike ids_: "12,7,12" gives 3 pieces but 2 ids.
    ++pieces_;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

bool DoneList::Contains(int category, std::int32_t id) {
  Sync(category);
  return present_ && ids_.count(std::to_string(id)) > 0;
}

void DoneList::Add(int category, std::int32_t id) {
  Sync(category);
  std::string text = std::to_string(id);
  if (present_) {
    prefs_->AppendString(key_, "," + text);
  } else {
    prefs_->SetString(key_, text);
    present_ = true;
  }
  ids_.insert(std::move(text));
  ++pieces_;
}

int DoneList::Count(int category) {
  Sync(category);
  return present_ ? pieces_ : 0;
}

void DoneList::Clear(int category) {
  Sync(category);
  prefs_->DeleteKey(key_);
  present_ = false;
  pieces_ = 0;
  ids_.clear();
}
