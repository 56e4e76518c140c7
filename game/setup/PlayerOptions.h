// Who plays how: per roster name, "no alcohol" (the one who drives, anyone not
// drinking) and a limit of sips for the night. Kept under a key of their own,
// beside the stored roster ("brevoxplayers"), whose format stays as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Services.h"

struct PlayerOption {
  bool sober = false;
  std::int32_t limit = 0;  // sips for the night; 0: no limit
  bool operator==(const PlayerOption&) const = default;
};

class PlayerOptions {
 public:
  static constexpr const char* Key = "tovaloplayeroptions";
  static constexpr std::int32_t kMaxLimit = 99;

  PlayerOption Get(std::string_view name) const;
  // A plain option (drinks, no limit) is not kept.
  void Set(std::string_view name, PlayerOption option);
  // Drops the options of names no longer on the roster.
  void KeepOnly(const std::vector<std::string>& names);
  bool empty() const { return entries_.empty(); }

  std::string Encode() const;
  // nullopt for a text that is not a whole record.
  static std::optional<PlayerOptions> Decode(std::string_view text);
  // What the preferences hold; a damaged record reads as no options.
  static PlayerOptions Load(const tovalo::PreferenceStore& prefs);
  void Store(tovalo::PreferenceStore& prefs) const;

  // A limit field: empty is no limit (0), a whole number 1..kMaxLimit is taken,
  // anything else is refused.
  static std::optional<std::int32_t> ReadLimit(std::string_view field);

 private:
  std::vector<std::pair<std::string, PlayerOption>> entries_;
};
