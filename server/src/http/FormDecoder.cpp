/*
 * Turns a form body into named fields by splitting the raw text first and decoding each piece
 * afterwards, so an encoded "%26" or "%3D" stays data and never splits a field. DecodeForm stops
 * at the first problem with a reason in error. Fields read before that remain in the result, so
 * callers must test ok first.
 */
#include "http/FormDecoder.h"

#include <cstdint>

namespace tovalo::server::http {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The posts carry one or two fields; a few more are tolerated only to
// answer with a precise reason.
constexpr std::size_t kMaxFields = 16;

}  // namespace

const std::string* FormResult::Find(std::string_view name) const {
  for (const auto& f : fields) {
    if (f.name == name) return &f.value;
  }
  return nullptr;
}

bool PercentDecode(std::string_view in, bool plusIsSpace, std::string* out) {
  out->clear();
  out->reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '%') {
      // Two more characters must exist: "%4" has size 2 and is refused, "%41" has size 3 and
      // passes.
      if (i + 2 >= in.size()) return false;
      int hi = HexValue(in[i + 1]);
      int lo = HexValue(in[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out->push_back(static_cast<char>(hi * 16 + lo));
      // Skips the two digits; the loop's own step passes the '%'.
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out->push_back(' ');
    } else {
      out->push_back(c);
    }
  }
  return true;
}

bool IsValidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    std::uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;  // continuation byte first, or C0/C1/F5..FF
    }
    if (n - i < len) return false;
    for (std::size_t k = 1; k < len; ++k) {
      unsigned char cc = p[i + k];
      if ((cc & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: C3 A9 starts with 3 and ends as 0xE9.
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Catches overlong forms the lead byte lets through: E0 80 80 decodes to 0, below 0x800.
    if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return false;
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;
    if (cp > 0x10FFFF) return false;
    i += len;
  }
  return true;
}

FormResult DecodeForm(std::string_view body) {
  FormResult r;
  if (body.empty()) {
    r.error = "empty form";
    return r;
  }
  std::size_t pos = 0;
  // "<=" gives a trailing '&' one more round: for "a=1&" pos reaches 4, the size, and the empty
  // piece is refused.
  while (pos <= body.size()) {
    std::size_t amp = body.find('&', pos);
    if (amp == std::string_view::npos) amp = body.size();
    std::string_view pair = body.substr(pos, amp - pos);
    pos = amp + 1;
    // An empty piece ("a=1&&b=2" or a trailing '&') carries nothing; browsers
    // never produce one, so it is refused rather than guessed at.
    if (pair.empty()) {
      r.error = "empty form field";
      return r;
    }
    std::size_t eq = pair.find('=');
    std::string_view rawName = pair.substr(0, eq);
    // Without '=' the value is empty. The case needs its own branch, as npos + 1 wraps to 0 and
    // would return the whole pair.
    std::string_view rawValue = eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
    FormField f;
    if (!PercentDecode(rawName, true, &f.name) || !PercentDecode(rawValue, true, &f.value)) {
      r.error = "malformed percent-encoding";
      return r;
    }
    if (f.name.empty()) {
      r.error = "form field without a name";
      return r;
    }
    if (!IsValidUtf8(f.name) || !IsValidUtf8(f.value)) {
      r.error = "form field is not valid UTF-8";
      return r;
    }
    if (f.name.find('\0') != std::string::npos || f.value.find('\0') != std::string::npos) {
      r.error = "NUL in form field";
      return r;
    }
    // Checked before the push, so the seventeenth field is the one refused.
    if (r.fields.size() >= kMaxFields) {
      r.error = "too many form fields";
      return r;
    }
    if (r.Find(f.name) != nullptr) {
      r.error = "repeated form field: " + f.name;
      return r;
    }
    r.fields.push_back(std::move(f));
    if (amp == body.size()) break;
  }
  r.ok = true;
  return r;
}

}  // namespace tovalo::server::http
