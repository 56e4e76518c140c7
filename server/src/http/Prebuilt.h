// Answers whose bytes are made before the request comes: a head (status line
// and header fields, each line ending in CRLF, the blank line left out) and a
// body. The connection writes them as they are, adding only the Connection
// field and the blank line, so a cached answer costs no formatting and no
// allocation per request.
#pragma once

#include <charconv>
#include <memory>
#include <string>
#include <string_view>

namespace tovalo::server::http {

struct Prebuilt {
  unsigned status = 200;
  std::string_view head;
  std::string_view body;  // empty for HEAD and 304
  // Owner of the memory the views point into when the server does not own it
  // for its whole life (a feed that a content change may drop meanwhile).
  std::shared_ptr<const void> keep;
};

// Builds a head one field at a time.
class HeadBuilder {
 public:
  HeadBuilder(unsigned status, std::string_view reason) {
    head_ = "HTTP/1.1 ";
    head_ += std::to_string(status);
    head_ += ' ';
    head_ += reason;
    head_ += "\r\n";
  }
  HeadBuilder& Field(std::string_view name, std::string_view value) {
    head_.append(name).append(": ").append(value).append("\r\n");
    return *this;
  }
  HeadBuilder& Length(std::size_t n) {
    char buf[24];
    auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
    return Field("Content-Length", std::string_view(buf, static_cast<std::size_t>(end - buf)));
  }
  std::string Take() { return std::move(head_); }

 private:
  std::string head_;
};

// What follows a prebuilt head: the Connection field when the default of the
// request's version is not what happens, then the blank line.
inline std::string_view HeadEnd(unsigned version, bool keepAlive) {
  if (version >= 11) return keepAlive ? std::string_view("\r\n") : std::string_view("Connection: close\r\n\r\n");
  return keepAlive ? std::string_view("Connection: keep-alive\r\n\r\n") : std::string_view("\r\n");
}

}  // namespace tovalo::server::http
