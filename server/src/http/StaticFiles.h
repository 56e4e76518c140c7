// The web app's files, read into memory when the server starts and answered
// from there with every header made in advance. A request path can only name
// a file that was loaded: the walk at start takes regular files inside the
// root only (no hidden names, symlinks followed only while their real path
// stays inside the root), and a request path with "..", hidden names, NUL or
// backslashes never matches one. A new build of the app is seen after a
// restart.
//
// X.br and X.gz beside X are X's precompressed forms: X is answered in the
// best one Accept-Encoding allows, and they are not resources of their own.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/AppCsp.h"  // kDefaultCsp: the policy of what the app's pages may load; `serve --csp` replaces it
#include "http/Prebuilt.h"

namespace tovalo::server::http {

struct StaticOptions {
  std::string csp = kDefaultCsp;
  // Everything is held in memory: a folder larger than this is refused.
  std::uint64_t maxTotalBytes = 1024ull * 1024 * 1024;
};

enum class Encoding { Identity, Gzip, Br };

struct StaticVariant {
  Encoding encoding = Encoding::Identity;
  std::string body;
  std::string etag;  // strong, from the bytes of this form
  std::string head200;
  std::string head304;
};

struct StaticEntry {
  std::string contentType;
  std::string cacheControl;
  std::int64_t mtime = 0;               // seconds since the epoch
  std::vector<StaticVariant> variants;  // identity first
};

class StaticFiles {
 public:
  // Loads every file under root; nullopt and *error when root is not a
  // readable folder, a file cannot be read, or the whole is too large.
  static std::optional<StaticFiles> Open(const std::string& root, const StaticOptions& options, std::string* error);
  static std::optional<StaticFiles> Open(const std::string& root, std::string* error) {
    return Open(root, StaticOptions{}, error);
  }

  // The file a request target names (query ignored, "/" and folders mean
  // their index.html), or nullptr.
  const StaticEntry* Find(std::string_view target) const;

  // The answer for a GET or HEAD of entry: the form Accept-Encoding picks,
  // 304 when If-None-Match (or, without it, If-Modified-Since) matches.
  static Prebuilt Answer(const StaticEntry& entry, bool head, std::string_view acceptEncoding,
                         std::string_view ifNoneMatch, std::string_view ifModifiedSince);

  std::size_t size() const { return files_.size(); }
  const std::string& csp() const { return csp_; }

  static std::string_view ContentType(std::string_view path);
  // Content-named files (name.<8 or more lower-case hex>.ext) never change.
  static std::string_view CacheControl(std::string_view path);
  // The form of entry that acceptEncoding prefers (br before gzip on a tie, q=0 refuses).
  static const StaticVariant& Pick(const StaticEntry& entry, std::string_view acceptEncoding);
  static bool EtagMatches(std::string_view ifNoneMatch, std::string_view etag);
  static std::string HttpDate(std::int64_t epochSeconds);
  // Parses the IMF-fixdate form; nullopt otherwise.
  static std::optional<std::int64_t> ParseHttpDate(std::string_view s);

 private:
  StaticFiles() = default;
  std::map<std::string, StaticEntry, std::less<>> files_;  // by path from the root, "/index.html"
  std::string csp_;
};

}  // namespace tovalo::server::http
