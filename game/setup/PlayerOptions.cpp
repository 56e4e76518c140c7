/*
 * Keeps the players' options as a short list of name and option pairs and turns it into a stored
 * text and back. Only options that differ from the default are held, so an empty list means
 * nothing to store. Reading is all or nothing: one bad value rejects the whole record, and Load
 * then starts with no options.
 */
#include "PlayerOptions.h"

#include <algorithm>
#include <charconv>

#include "game/core/StoredLines.h"

namespace {
constexpr std::string_view kHeader = "tovalo-players-1";
}  // namespace

// Names match exactly, case included; an unknown name gets the default, which is why plain options
// need no entry.
PlayerOption PlayerOptions::Get(std::string_view name) const {
  for (const auto& [n, o] : entries_)
    if (n == name) return o;
  return {};
}

// Keeps at most one entry per name: a plain option removes it, any other replaces or adds it.
void PlayerOptions::Set(std::string_view name, PlayerOption option) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == name; });
  if (option == PlayerOption{}) {
    if (it != entries_.end()) entries_.erase(it);
  } else if (it != entries_.end()) {
    it->second = option;
  } else {
    entries_.emplace_back(std::string(name), option);
  }
}

void PlayerOptions::KeepOnly(const std::vector<std::string>& names) {
  std::erase_if(entries_, [&](const auto& e) { return std::find(names.begin(), names.end(), e.first) == names.end(); });
}

// After the header and the count come three values per name: Ann, sober without a limit, is
// written as Ann, 1, 0.
std::string PlayerOptions::Encode() const {
  std::string out;
  StoredLines::PutText(out, kHeader);
  StoredLines::PutInt(out, entries_.size());
  for (const auto& [name, o] : entries_) {
    StoredLines::PutText(out, name);
    StoredLines::PutInt(out, o.sober ? 1 : 0);
    StoredLines::PutInt(out, o.limit);
  }
  return out;
}

std::optional<PlayerOptions> PlayerOptions::Decode(std::string_view text) {
  StoredLines::Reader r(text);
  std::string header;
  std::size_t count = 0;
  if (!r.Line(header) || header != kHeader || !r.Number(count) || count > 10000) return std::nullopt;
  PlayerOptions out;
  for (std::size_t i = 0; i < count; ++i) {
    std::string name;
    std::int32_t sober = 0, limit = 0;
    if (!r.Line(name) || !r.Number(sober) || !r.Number(limit)) return std::nullopt;
    if ((sober != 0 && sober != 1) || limit < 0 || limit > kMaxLimit) return std::nullopt;
    // Going through Set keeps the list's rules for read records too: a repeated name takes its
    // last value, and a plain entry is dropped.
    out.Set(name, PlayerOption{sober == 1, limit});
  }
  if (!r.AtEnd()) return std::nullopt;
  return out;
}

PlayerOptions PlayerOptions::Load(const tovalo::PreferenceStore& prefs) {
  if (!prefs.HasKey(Key)) return {};
  return Decode(prefs.GetString(Key)).value_or(PlayerOptions{});
}

void PlayerOptions::Store(tovalo::PreferenceStore& prefs) const {
  if (entries_.empty())
    prefs.DeleteKey(Key);
  else
    prefs.SetString(Key, Encode());
}

// Gives 12 for " 12 ", but nullopt for "12a", "0" and "100". Since 0 means no limit, only an empty
// field may produce it.
std::optional<std::int32_t> PlayerOptions::ReadLimit(std::string_view field) {
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  if (field.empty()) return 0;
  std::int32_t v = 0;
  auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), v);
  if (ec != std::errc() || end != field.data() + field.size() || v < 1 || v > kMaxLimit) return std::nullopt;
  return v;
}
