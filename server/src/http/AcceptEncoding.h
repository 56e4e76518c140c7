// Accept-Encoding as far as this server cares: the weight of br, gzip,
// identity and "*".
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

namespace tovalo::server::http {

struct Coding {
  float br = -1, gzip = -1, identity = -1, star = -1;  // -1: not named
};

// "br;q=0.8, gzip, *;q=0": the weight of each coding we can send.
inline Coding ParseAcceptEncoding(std::string_view h) {
  Coding c;
  std::size_t pos = 0;
  while (pos < h.size()) {
    std::size_t comma = h.find(',', pos);
    if (comma == std::string_view::npos) comma = h.size();
    std::string_view item = h.substr(pos, comma - pos);
    pos = comma + 1;
    std::size_t semi = item.find(';');
    std::string_view name = item.substr(0, semi);
    auto trim = [](std::string_view s) {
      while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
      while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
      return s;
    };
    name = trim(name);
    float q = 1;
    if (semi != std::string_view::npos) {
      std::string_view params = item.substr(semi + 1);
      std::size_t qp = params.find("q=");
      if (qp == std::string_view::npos) qp = params.find("Q=");
      if (qp != std::string_view::npos) {
        std::string num(trim(params.substr(qp + 2)));
        char* end = nullptr;
        q = std::strtof(num.c_str(), &end);
        if (end == num.c_str() || q < 0) q = 0;
        if (q > 1) q = 1;
      }
    }
    std::string lower;
    for (char ch : name) lower += static_cast<char>((ch >= 'A' && ch <= 'Z') ? ch - 'A' + 'a' : ch);
    if (lower == "br")
      c.br = q;
    else if (lower == "gzip" || lower == "x-gzip")
      c.gzip = q;
    else if (lower == "identity")
      c.identity = q;
    else if (lower == "*")
      c.star = q;
  }
  return c;
}

// The weight of a coding (its own, else that of "*"; identity is acceptable
// unless refused).
inline float Weight(const Coding& c, float named, bool identity) {
  if (named >= 0) return named;
  if (c.star >= 0) return c.star;
  return identity ? 1.0f : 0.0f;
}

}  // namespace tovalo::server::http
