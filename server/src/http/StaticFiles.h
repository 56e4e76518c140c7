// The web app's files under one root folder. A request path can only name a
// regular file inside the root: no "..", no hidden names, and the resolved
// real path (symlinks followed) must still lie inside the root.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovalo::server::http {

struct StaticFile {
  std::string path;  // real path on disk
  std::string contentType;
  std::string cacheControl;
  std::uint64_t size = 0;
  std::int64_t mtime = 0;    // seconds since the epoch
  std::string etag;          // strong, from size and modification time
  std::string lastModified;  // HTTP date
};

class StaticFiles {
 public:
  // root must be an existing directory; *error otherwise.
  static std::optional<StaticFiles> Open(const std::string& root, std::string* error);

  // The file a request target names, or nullopt (answered 404).
  std::optional<StaticFile> Resolve(std::string_view target) const;

  // Reads the whole file; false on an I/O error.
  static bool Read(const StaticFile& f, std::string* out);

  static std::string_view ContentType(std::string_view path);
  static std::string HttpDate(std::int64_t epochSeconds);
  // Parses the IMF-fixdate form; nullopt otherwise.
  static std::optional<std::int64_t> ParseHttpDate(std::string_view s);

 private:
  explicit StaticFiles(std::string realRoot) : root_(std::move(realRoot)) {}
  std::string root_;
};

}  // namespace tovalo::server::http
