/*
 * Keeps preferences in one map of number-or-text values, and beside it a set of the keys whose
 * last write did not reach lasting storage. Setting, appending and deleting report the key to
 * Wrote, which files it by the lasting flag of that moment. Reads give 0 or an empty text for a
 * missing key or a value of the other type.
 */
#include "MemoryPreferenceStore.h"

namespace tovalo {

bool MemoryPreferenceStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

std::int32_t MemoryPreferenceStore::GetInt(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return 0;
  const auto* i = std::get_if<std::int32_t>(&it->second);
  return i ? *i : 0;  // a text read as a number is 0
}

void MemoryPreferenceStore::Wrote(std::string_view key) {
  if (lasting_) {
    // Turning the flag back on clears nothing by itself; a key leaves the set at its own next
    // write or delete.
    if (auto it = unkept_.find(key); it != unkept_.end()) unkept_.erase(it);
  } else {
    unkept_.emplace(key);
  }
}

void MemoryPreferenceStore::SetInt(std::string_view key, std::int32_t value) {
  ++writes_;
  Wrote(key);
  values_.insert_or_assign(std::string(key), Value(value));
}

std::string MemoryPreferenceStore::GetString(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return {};
  const auto* s = std::get_if<std::string>(&it->second);
  return s ? *s : std::string();
}

void MemoryPreferenceStore::SetString(std::string_view key, std::string_view value) {
  ++writes_;
  Wrote(key);
  values_.insert_or_assign(std::string(key), Value(std::string(value)));
}

void MemoryPreferenceStore::DeleteKey(std::string_view key) {
  Wrote(key);
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
}

void MemoryPreferenceStore::AppendString(std::string_view key, std::string_view suffix) {
  ++writes_;
  Wrote(key);
  auto it = values_.find(key);
  if (it != values_.end()) {
    // A stored number is replaced, not extended: 5 with "a" appended becomes "a", since GetString
    // reads a number as empty.
    if (auto* s = std::get_if<std::string>(&it->second)) {
      s->append(suffix);
      return;
    }
  }
  values_.insert_or_assign(std::string(key), Value(std::string(suffix)));
}

}  // namespace tovalo
