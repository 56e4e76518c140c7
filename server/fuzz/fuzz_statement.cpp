// Any bytes as a statement for each of the three recognisers. Whatever is
// accepted must carry only values inside their allowed ranges and sets.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "http/Statement.h"

namespace {

// An empty string passes, so callers that need text check the length themselves.
bool Plain(std::string_view s, std::string_view extra) {
  for (char c : s) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              extra.find(c) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovalo::server::http;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto feed = RecogniseFeed(text);
  if (feed.ok) {
    if (feed.value.lang.size() != 2 || !Plain(feed.value.lang, "")) std::abort();
    // A text accepted as a feed statement must not also pass as a vote or a soft lookup.
    if (RecogniseVote(text).ok || RecogniseSoft(text).ok) std::abort();
  } else if (feed.error.empty()) {
    std::abort();
  }
  auto soft = RecogniseSoft(text);
  // The app name needs 1 to 64 characters; the version may be empty but has at most 32.
  if (soft.ok && (soft.value.app.empty() || soft.value.app.size() > 64 || !Plain(soft.value.app, " ._-") ||
                  soft.value.version.size() > 32 || !Plain(soft.value.version, "._-+"))) {
    std::abort();
  }
  auto vote = RecogniseVote(text);
  // A semicolon could begin a second statement, so no accepted vote may contain one.
  if (vote.ok && text.find(';') != std::string_view::npos) std::abort();
  std::int32_t n = 0;
  // The longest plain 32-bit number, -2147483648, has 11 characters; anything longer would carry
  // padding or overflow.
  if (ParseInt32(text, &n) && text.size() > 11) std::abort();
  return 0;
}
