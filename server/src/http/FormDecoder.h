// Decoder for application/x-www-form-urlencoded bodies. Pure code with no
// dependency beyond the standard library, so the fuzz build stays small.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovalo::server::http {

struct FormField {
  std::string name;
  std::string value;
};

struct FormResult {
  bool ok = false;
  std::vector<FormField> fields;  // in body order
  std::string error;              // short reason when !ok

  // Value of the field with this name, or nullptr.
  const std::string* Find(std::string_view name) const;
};

// Splits at '&', then at the first '='; '+' is a space; "%XY" needs two hex
// digits; the decoded names and values must be valid UTF-8 with no NUL.
// A field name may not repeat: two "query" fields would be ambiguous.
FormResult DecodeForm(std::string_view body);

// Strict percent-decoding of one component; false on a malformed escape.
bool PercentDecode(std::string_view in, bool plusIsSpace, std::string* out);

// Well-formed UTF-8 (no overlongs, no surrogates, at most U+10FFFF).
bool IsValidUtf8(std::string_view s);

}  // namespace tovalo::server::http
