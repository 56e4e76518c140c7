/*
 * Loads a folder of web files into memory once, then answers GET and HEAD requests from that copy
 * with headers built ahead. Open walks the root, sets .gz and .br files aside until the walk is
 * done, attaches them to the files they compress, and computes tags and heads last, since those
 * depend on the final list of forms. For a request, Find turns the target into a key of files_,
 * and Answer picks a form by Accept-Encoding and then chooses between its stored 200 and 304
 * heads. Nothing changes files_ after Open, so lookups read fixed data and touch no disk.
 */
#include "http/StaticFiles.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "http/AcceptEncoding.h"
#include "http/FormDecoder.h"
#include "http/SecurityHeaders.h"

namespace tovalo::server::http {

namespace fs = std::filesystem;

namespace {

constexpr char kServerName[] = "tovalo-server";

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// An empty file is a success with empty bytes; false means the file could not be opened or the
// stream went bad while reading.
bool ReadWhole(const fs::path& p, std::string* out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// A strong validator from the bytes themselves: the same file gives the same
// tag on every server of a deployment and after every restart.
std::string Etag(std::string_view bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(bytes.data(), bytes.size(), md, &n, EVP_sha256(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string tag = "\"";
  // The first 12 digest bytes become 24 hex digits, so a tag is 26 characters with its quotes. The
  // quotes belong to the stored value because EtagMatches compares them too.
  for (unsigned i = 0; i < 12 && i < n; ++i) {
    tag += hex[md[i] >> 4];
    tag += hex[md[i] & 15];
  }
  return tag + "\"";
}

std::string_view EncodingName(Encoding e) {
  switch (e) {
    case Encoding::Gzip: return "gzip";
    case Encoding::Br: return "br";
    case Encoding::Identity: break;
  }
  return "identity";
}

// Needs v->etag set and every form of the entry already attached: the Vary field depends on the
// number of variants, and a form added later would leave it out of the heads made before.
void BuildHeads(const StaticEntry& entry, const std::string& lastModified, const StaticOptions& options,
                StaticVariant* v) {
  const bool vary = entry.variants.size() > 1;
  // Fields that both answers carry. The 304 has no body, so type, coding and length are added to
  // the 200 alone.
  auto common = [&](HeadBuilder& h) {
    h.Field("Server", kServerName);
    h.Field("ETag", v->etag);
    h.Field("Last-Modified", lastModified);
    h.Field("Cache-Control", entry.cacheControl);
    if (vary) h.Field("Vary", "Accept-Encoding");
    ForEachSecurityField(AnswerKind::File, options.csp, [&](std::string_view n, std::string_view v) { h.Field(n, v); });
  };
  HeadBuilder ok(200, "OK");
  common(ok);
  ok.Field("Content-Type", entry.contentType);
  if (v->encoding != Encoding::Identity) ok.Field("Content-Encoding", EncodingName(v->encoding));
  ok.Length(v->body.size());
  v->head200 = ok.Take();
  HeadBuilder nm(304, "Not Modified");
  common(nm);
  v->head304 = nm.Take();
}

// The request path as a key of the loaded files: decoded, with every segment
// checked; nullopt for anything that could walk out of the root.
std::optional<std::string> Key(std::string_view target) {
  // The query is cut before decoding, so an encoded question mark stays part of the name:
  // "/a%3Fb?x=1" is looked up as "/a?b".
  std::size_t q = target.find_first_of("?#");
  if (q != std::string_view::npos) target = target.substr(0, q);
  if (target.empty() || target[0] != '/') return std::nullopt;
  std::string decoded;
  if (!PercentDecode(target, false, &decoded)) return std::nullopt;
  if (decoded.find('\0') != std::string::npos || decoded.find('\\') != std::string::npos) return std::nullopt;
  // Rebuilt from the decoded text, so "%2e%2e" is refused just like "..". Empty segments drop out:
  // "/docs//a.css" gives "/docs/a.css", "/docs/" gives "/docs", and "/" gives an empty key, which
  // Find completes with "/index.html".
  std::string key;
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
    key += '/';
    key += seg;
  }
  return key;
}

// Takes a path relative to the root, so a dot folder above the root does not hide the whole app.
bool Hidden(const fs::path& rel) {
  for (const auto& part : rel) {
    std::string s = part.string();
    if (!s.empty() && s[0] == '.') return true;
  }
  return false;
}

}  // namespace

// Compares case-sensitively. Each suffix includes its dot, so ".js" does not match "x.mjs" and the
// order of the table does not matter.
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
      {".webmanifest", "application/manifest+json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".mp3", "audio/mpeg"},
      {".ogg", "audio/ogg"},
      {".wav", "audio/wav"},
      {".txt", "text/plain; charset=utf-8"},
  };
  for (const auto& e : kTypes) {
    if (EndsWith(path, e.ext)) return e.type;
  }
  return "application/octet-stream";
}

std::string_view StaticFiles::CacheControl(std::string_view path) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
  std::string_view name = path.substr(path.rfind('/') + 1);
  // The page, the service worker and the manifest name everything else:
  // always asked again so a new build shows at once.
  if (EndsWith(name, ".html") || name == "sw.js" || EndsWith(name, ".webmanifest")) return "no-cache";
  // name.<hash>.ext: a new build gives a new name, so this one never changes.
  std::size_t last = name.rfind('.');
  if (last != std::string_view::npos && last > 0) {
    std::size_t prev = name.rfind('.', last - 1);
    if (prev != std::string_view::npos && prev > 0) {
      // In "app.3f2a9c1b.js" the last two dots are at 3 and 12, which leaves the eight characters
      // "3f2a9c1b": long enough and all lower-case hex, so the name counts as hashed. In
      // "jquery.min.js" the middle part is "min", which is too short.
      std::string_view hash = name.substr(prev + 1, last - prev - 1);
      bool hex = hash.size() >= 8;
      for (char c : hash) hex = hex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
      if (hex && last + 1 < name.size()) return "public, max-age=31536000, immutable";
    }
  }
  // Everything else is asked again each time too; the ETag makes that a 304.
  return "no-cache";
}

std::optional<StaticFiles> StaticFiles::Open(const std::string& root, const StaticOptions& options,
                                             std::string* error) {
  std::error_code ec;
  // Resolves links in the root itself, so that it can be compared with the canonical path of each
  // file below.
  fs::path real = fs::canonical(root, ec);
  if (ec || !fs::is_directory(real, ec)) {
    *error = "static folder '" + root + "' is not a readable directory";
    return std::nullopt;
  }
  // The trailing slash keeps siblings out: with root "/srv/app", the path "/srv/app-old/x" does
  // not start with "/srv/app/".
  const std::string prefix = real.string() + "/";
  StaticFiles files;
  files.csp_ = options.csp;
  std::map<std::string, std::string> compressed[2];  // gz, br: key of X -> bytes, until X is known
  std::map<std::string, std::int64_t> mtimes;
  std::uint64_t total = 0;
  // Holds the root from the start, so a link back to it is not entered a second time.
  std::set<std::string> walked = {real.string()};
  fs::recursive_directory_iterator it(real, fs::directory_options::follow_directory_symlink, ec), end;
  // A listing error ends the loop and is reported after it, so a partly read folder is never
  // returned as a success.
  for (; !ec && it != end; it.increment(ec)) {
    fs::path rel = it->path().lexically_relative(real);
    // Pruning at a hidden folder keeps the walk out of everything below it.
    if (Hidden(rel)) {
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    // A symlink is followed only while it stays inside the root.
    std::error_code rec;
    // A dangling link has no canonical path and is skipped, not treated as an error.
    fs::path target = fs::canonical(it->path(), rec);
    if (rec || target.string().compare(0, prefix.size(), prefix) != 0) {
      if (it->is_directory(rec)) it.disable_recursion_pending();
      continue;
    }
    if (fs::is_directory(target, rec)) {
      // A link back to a folder already walked would loop for ever.
      if (!walked.insert(target.string()).second) it.disable_recursion_pending();
      continue;
    }
    if (!fs::is_regular_file(target, rec)) continue;
    std::string bytes;
    if (!ReadWhole(target, &bytes)) {
      *error = "cannot read " + target.string();
      return std::nullopt;
    }
    // Compressed forms count towards the limit as well, since they are held in memory beside the
    // plain ones.
    total += bytes.size();
    if (total > options.maxTotalBytes) {
      *error = "static folder '" + root + "' holds more than " + std::to_string(options.maxTotalBytes >> 20) +
               " MiB, the most that is served from memory";
      return std::nullopt;
    }
    // The key comes from the path as walked and the bytes from the resolved target, so a linked
    // file is served under the name of its link.
    std::string key = "/" + rel.generic_string();
    struct stat st {};
    std::int64_t mtime = ::stat(target.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_mtim.tv_sec) : 0;
    // Directory order is unspecified, so X.gz may turn up before X. Its bytes wait under the key
    // of X, while its time is kept under its full name for the case that X does not exist.
    if (EndsWith(key, ".gz")) {
      compressed[0][key.substr(0, key.size() - 3)] = std::move(bytes);
      mtimes[key] = mtime;
      continue;
    }
    if (EndsWith(key, ".br")) {
      compressed[1][key.substr(0, key.size() - 3)] = std::move(bytes);
      mtimes[key] = mtime;
      continue;
    }
    StaticEntry entry;
    entry.contentType = std::string(ContentType(key));
    entry.cacheControl = std::string(CacheControl(key));
    entry.mtime = mtime;
    // The plain form has to be the first variant: Pick takes front() as its fallback.
    entry.variants.push_back({Encoding::Identity, std::move(bytes), {}, {}, {}});
    files.files_[key] = std::move(entry);
  }
  if (ec) {
    *error = "cannot list static folder '" + root + "': " + ec.message();
    return std::nullopt;
  }
  // X.gz and X.br beside X are X's forms; without X they are files of their own.
  const Encoding kinds[2] = {Encoding::Gzip, Encoding::Br};
  const char* suffix[2] = {".gz", ".br"};
  for (int k = 0; k < 2; ++k) {
    for (auto& [key, bytes] : compressed[k]) {
      auto f = files.files_.find(key);
      if (f != files.files_.end()) {
        f->second.variants.push_back({kinds[k], std::move(bytes), {}, {}, {}});
        continue;
      }
      // Puts the suffix back, which gives both the served name and the key used in mtimes:
      // "/data.tar.gz" without "/data.tar" becomes a download of its own.
      std::string own = key + suffix[k];
      StaticEntry entry;
      entry.contentType = "application/octet-stream";
      entry.cacheControl = std::string(CacheControl(own));
      entry.mtime = mtimes[own];
      entry.variants.push_back({Encoding::Identity, std::move(bytes), {}, {}, {}});
      files.files_[own] = std::move(entry);
    }
  }
  // Runs after the forms are joined, because BuildHeads reads the complete variant list.
  for (auto& [key, entry] : files.files_) {
    std::string lastModified = HttpDate(entry.mtime);
    for (auto& v : entry.variants) {
      v.etag = Etag(v.body);
      BuildHeads(entry, lastModified, options, &v);
    }
  }
  return files;
}

// The result points into files_, so it must not be used after this object is gone.
const StaticEntry* StaticFiles::Find(std::string_view target) const {
  auto key = Key(target);
  if (!key) return nullptr;
  if (auto it = files_.find(*key); it != files_.end()) return &it->second;
  // A folder: its page.
  if (auto it = files_.find(*key + "/index.html"); it != files_.end()) return &it->second;
  return nullptr;
}

// Expects at least one variant. An absent or empty Accept-Encoding gets the plain form.
const StaticVariant& StaticFiles::Pick(const StaticEntry& entry, std::string_view acceptEncoding) {
  const StaticVariant* best = &entry.variants.front();
  if (entry.variants.size() == 1 || acceptEncoding.empty()) return *best;
  Coding c = ParseAcceptEncoding(acceptEncoding);
  auto weight = [&](Encoding e) {
    float q = e == Encoding::Br ? c.br : e == Encoding::Gzip ? c.gzip : c.identity;
    // A negative weight means the coding was not named: the weight of "*" applies then, and
    // without one gzip and br count as 0, which the loop skips.
    if (q < 0) q = c.star >= 0 ? c.star : (e == Encoding::Identity ? 1.0f : 0.0f);
    return q;
  };
  // Identity stays the answer when nothing else is acceptable.
  float bestQ = 0;
  auto rank = [](Encoding e) { return e == Encoding::Br ? 2 : e == Encoding::Gzip ? 1 : 0; };
  for (const auto& v : entry.variants) {
    if (v.encoding == Encoding::Identity) continue;
    float q = weight(v.encoding);
    if (q <= 0) continue;
    // For "gzip, br" both weigh 1 and br wins the tie by rank; for "gzip;q=1, br;q=0.5" gzip
    // stays.
    if (q > bestQ || (q == bestQ && rank(v.encoding) > rank(best->encoding))) {
      best = &v;
      bestQ = q;
    }
  }
  // Identity wins over a coding only when the client weighs it higher out loud;
  // unnamed, it is just the fallback.
  float identityQ = c.identity >= 0 ? c.identity : (c.star >= 0 ? c.star : 0.0f);
  // With "gzip;q=0.5, identity;q=0.8" the plain form is sent, as 0.8 beats 0.5. With plain "gzip"
  // identityQ is 0 and gzip stays.
  if (best->encoding != Encoding::Identity && identityQ > bestQ) best = &entry.variants.front();
  return *best;
}

bool StaticFiles::EtagMatches(std::string_view header, std::string_view etag) {
  // A list of tags, possibly weak ("W/"), or "*".
  std::size_t pos = 0;
  while (pos < header.size()) {
    std::size_t comma = header.find(',', pos);
    if (comma == std::string_view::npos) comma = header.size();
    std::string_view tag = header.substr(pos, comma - pos);
    while (!tag.empty() && tag.front() == ' ') tag.remove_prefix(1);
    while (!tag.empty() && tag.back() == ' ') tag.remove_suffix(1);
    // If-None-Match uses weak comparison, so a tag that came back marked weak still matches the
    // strong one stored here.
    if (tag.substr(0, 2) == "W/") tag.remove_prefix(2);
    if (tag == "*" || tag == etag) return true;
    pos = comma + 1;
  }
  return false;
}

Prebuilt StaticFiles::Answer(const StaticEntry& entry, bool head, std::string_view acceptEncoding,
                             std::string_view ifNoneMatch, std::string_view ifModifiedSince) {
  // The form is picked before the tag is compared, because each form has its own ETag.
  const StaticVariant& v = Pick(entry, acceptEncoding);
  bool notModified = false;
  // If-None-Match decides alone when present: if its tags do not match, the date is not consulted
  // and the full answer goes out.
  if (!ifNoneMatch.empty()) {
    notModified = EtagMatches(ifNoneMatch, v.etag);
  } else if (!ifModifiedSince.empty()) {
    auto t = ParseHttpDate(ifModifiedSince);
    // An unparsable date counts as no condition. Equal times mean unchanged, since the client
    // sends back the Last-Modified it was given.
    notModified = t && entry.mtime <= *t;
  }
  Prebuilt p;
  if (notModified) {
    p.status = 304;
    p.head = v.head304;
    return p;
  }
  p.status = 200;
  p.head = v.head200;
  // HEAD gets the same head as GET, including the length of the body that is left out.
  if (!head) p.body = v.body;
  return p;
}

std::string StaticFiles::HttpDate(std::int64_t epochSeconds) {
  std::time_t t = static_cast<std::time_t>(epochSeconds);
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  // Fixed English names keep the result independent of the process locale; 0 gives "Thu, 01 Jan
  // 1970 00:00:00 GMT".
  static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday], tm.tm_mday,
                kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::optional<std::int64_t> StaticFiles::ParseHttpDate(std::string_view s) {
  // strptime needs a terminated string, which a string_view does not promise.
  std::string str(s);
  std::tm tm{};
  const char* end = ::strptime(str.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
  // Text left over after "GMT" makes the date invalid.
  if (end == nullptr || *end != '\0') return std::nullopt;
  // timegm reads the fields as UTC; mktime would shift them by the server's time zone.
  return static_cast<std::int64_t>(::timegm(&tm));
}

}  // namespace tovalo::server::http
