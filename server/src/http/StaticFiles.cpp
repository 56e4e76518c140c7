#include "http/StaticFiles.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>

#include "http/FormDecoder.h"

namespace tovalo::server::http {

namespace {

std::optional<std::string> RealPath(const std::string& p) {
  char buf[PATH_MAX];
  if (::realpath(p.c_str(), buf) == nullptr) return std::nullopt;
  return std::string(buf);
}

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

std::optional<StaticFiles> StaticFiles::Open(const std::string& root, std::string* error) {
  auto real = RealPath(root);
  struct stat st {};
  if (!real || ::stat(real->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *error = "static folder '" + root + "' is not a readable directory";
    return std::nullopt;
  }
  return StaticFiles(*real);
}

std::string_view StaticFiles::ContentType(std::string_view path) {
  struct Entry {
    std::string_view ext, type;
  };
  static constexpr Entry kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".json", "application/json; charset=utf-8"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".svg", "image/svg+xml"},
      {".mp3", "audio/mpeg"},
      {".ogg", "audio/ogg"},
      {".wav", "audio/wav"},
      {".ico", "image/x-icon"},
      {".webp", "image/webp"},
      {".txt", "text/plain; charset=utf-8"},
  };
  for (const auto& e : kTypes) {
    if (EndsWith(path, e.ext)) return e.type;
  }
  return "application/octet-stream";
}

std::string StaticFiles::HttpDate(std::int64_t epochSeconds) {
  std::time_t t = static_cast<std::time_t>(epochSeconds);
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday], tm.tm_mday,
                kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::optional<std::int64_t> StaticFiles::ParseHttpDate(std::string_view s) {
  std::string str(s);
  std::tm tm{};
  const char* end = ::strptime(str.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
  if (end == nullptr || *end != '\0') return std::nullopt;
  return static_cast<std::int64_t>(::timegm(&tm));
}

std::optional<StaticFile> StaticFiles::Resolve(std::string_view target) const {
  std::size_t q = target.find_first_of("?#");
  if (q != std::string_view::npos) target = target.substr(0, q);
  if (target.empty() || target[0] != '/') return std::nullopt;
  std::string decoded;
  if (!PercentDecode(target, false, &decoded)) return std::nullopt;
  if (decoded.find('\0') != std::string::npos || decoded.find('\\') != std::string::npos) return std::nullopt;

  std::string rel;
  std::size_t pos = 1;
  while (pos <= decoded.size()) {
    std::size_t slash = decoded.find('/', pos);
    if (slash == std::string::npos) slash = decoded.size();
    std::string_view seg = std::string_view(decoded).substr(pos, slash - pos);
    pos = slash + 1;
    if (seg.empty()) continue;
    // "." and ".." walk the tree; other hidden names (.git, .env) are never
    // part of the web app.
    if (seg[0] == '.') return std::nullopt;
    rel += '/';
    rel += seg;
  }
  std::string path = root_ + rel;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) path += "/index.html";

  auto real = RealPath(path);
  if (!real || real->compare(0, root_.size() + 1, root_ + "/") != 0) return std::nullopt;
  if (::stat(real->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;

  StaticFile f;
  f.path = *real;
  f.contentType = std::string(ContentType(*real));
  // Pages are revalidated every time so a new build shows at once; the rest
  // is revalidated cheaply with the ETag after an hour.
  f.cacheControl = EndsWith(*real, ".html") ? "no-cache" : "public, max-age=3600";
  f.size = static_cast<std::uint64_t>(st.st_size);
  f.mtime = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  char etag[64];
  std::snprintf(etag, sizeof etag, "\"%llx-%llx\"", static_cast<unsigned long long>(f.size),
                static_cast<unsigned long long>(st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec));
  f.etag = etag;
  f.lastModified = HttpDate(f.mtime);
  return f;
}

bool StaticFiles::Read(const StaticFile& f, std::string* out) {
  std::ifstream in(f.path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace tovalo::server::http
