// Preferences held in memory. The test platform uses it as it is; the browser
// keeps one in step with localStorage.
#pragma once

#include <map>
#include <set>
#include <string>
#include <variant>

#include "Services.h"

namespace tovalo {

class MemoryPreferenceStore : public PreferenceStore {
 public:
  bool HasKey(std::string_view key) const override;
  std::int32_t GetInt(std::string_view key) const override;
  void SetInt(std::string_view key, std::int32_t value) override;
  std::string GetString(std::string_view key) const override;
  void SetString(std::string_view key, std::string_view value) override;
  void DeleteKey(std::string_view key) override;
  void AppendString(std::string_view key, std::string_view suffix) override;

  using Value = std::variant<std::int32_t, std::string>;
  const std::map<std::string, Value, std::less<>>& entries() const { return values_; }
  std::size_t writeCount() const { return writes_; }
  bool Kept(std::string_view key) const override { return unkept_.count(key) == 0; }
  // Tests: a storage that is full or blocked from now on (writes kept in memory only).
  void SetLasting(bool on) { lasting_ = on; }

 private:
  std::map<std::string, Value, std::less<>> values_;
  std::size_t writes_ = 0;
  void Wrote(std::string_view key);
  bool lasting_ = true;
  std::set<std::string, std::less<>> unkept_;
};

}  // namespace tovalo
