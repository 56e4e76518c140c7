// A small stored text of one value a line (backslashes and line breaks
// escaped), for records kept in the preferences.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace StoredLines {

// Each value ends in exactly one real line break, so even an empty text takes up a line and the
// reader stays in step.
inline void PutText(std::string& out, std::string_view s) {
  for (char c : s) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  out += '\n';
}

template <typename Int>
void PutInt(std::string& out, Int v) {
  out += std::to_string(v);
  out += '\n';
}

class Reader {
 public:
  explicit Reader(std::string_view text) : rest_(text) {}
  bool Line(std::string& out) {
    const std::size_t end = rest_.find('\n');
    if (end == std::string_view::npos) return false;
    std::string_view line = rest_.substr(0, end);
    // The line is consumed even if its escapes prove bad, so a caller should stop at the first
    // failure and not read on.
    rest_.remove_prefix(end + 1);
    out.clear();
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '\\') {
        out += line[i];
        continue;
      }
      // A backslash must be followed by another one, an n or an r; anything else marks the text as
      // damaged.
      if (++i == line.size()) return false;
      if (line[i] == '\\')
        out += '\\';
      else if (line[i] == 'n')
        out += '\n';
      else if (line[i] == 'r')
        out += '\r';
      else
        return false;
    }
    return true;
  }
  template <typename Int>
  bool Number(Int& out) {
    std::string line;
    if (!Line(line) || line.empty()) return false;
    auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), out);
    // Both tests are needed: the first catches overflow and lines with no number, the second
    // catches trailing characters, as in "7 ".
    return ec == std::errc() && end == line.data() + line.size();
  }
  bool AtEnd() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

}  // namespace StoredLines
