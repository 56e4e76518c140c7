/*
 * Encodes forms for posting, settles web requests and gives LocalClock its default date texts. A
 * request ends once: whichever of Complete and GiveUp comes first sets done_, and the other then
 * does nothing.
 */
#include "Services.h"

#include <utility>

#include "DateTime.h"

namespace tovalo {

namespace {
void AppendEncoded(std::string& out, const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  // Works byte by byte, so a UTF-8 é (C3 A9) becomes %C3%A9. The type must be unsigned, or bytes
  // from 80 up could turn negative and index outside the hex digits.
  for (unsigned char c : text) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                 c == '.' || c == '*';
    if (plain) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
}
}  // namespace

std::string EncodeForm(const Form& form) {
  std::string out;
  for (std::size_t i = 0; i < form.size(); ++i) {
    if (i) out += '&';
    AppendEncoded(out, form[i].name);
    out += '=';
    AppendEncoded(out, form[i].value);
  }
  return out;
}

void WebRequest::Complete(WebOutcome outcome) {
  if (done_) return;
  // A body of exactly the limit passes. A refused one keeps its HTTP status but loses its text.
  if (outcome.body.size() > kWebAnswerLimitBytes) {
    outcome.succeeded = false;
    outcome.body.clear();
    outcome.body.shrink_to_fit();
    outcome.error = "the answer is larger than " + std::to_string(kWebAnswerLimitBytes) + " bytes";
  }
  outcome_ = std::move(outcome);
  done_ = true;
}

void WebRequest::GiveUp(std::string error) {
  if (done_) return;
  outcome_ = WebOutcome{false, 0, {}, std::move(error)};
  done_ = givenUp_ = true;
  // Runs after done_ is set, so an answer the platform delivers while stopping is dropped; the
  // exchange empties stop_ before the call.
  if (auto stop = std::exchange(stop_, {})) stop();
}

std::string LocalClock::FormatDateTime(const LocalDateTime& t) const { return FormatGeneral(CultureName(), t); }

std::optional<LocalDateTime> LocalClock::ParseDateTime(std::string_view text) const {
  return ParseGeneral(CultureName(), text);
}

}  // namespace tovalo
