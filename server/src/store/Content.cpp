/*
 * Turns challenge files into rows and rows back into JSON. ParseJson and ParseCsv gather rows in a
 * local list and pass each through Finish, which fills in defaults and then asks CheckRow; they
 * append to the caller's list only once the whole text has been accepted. LoadSeed takes language
 * and category from folder and file names and hands the files, in sorted order, to ParseJson.
 * FeedJson and ExportJson go the other way, the first with the few members a feed needs, the
 * second with enough for ParseJson to rebuild the rows.
 */
#include "store/Content.h"

#include "util/InstallPaths.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

namespace tovalo::server::content {

namespace {

using ordered_json = nlohmann::ordered_json;

// Accepts 2 to 8 ASCII letters and hyphens: "pt-BR" passes, "zh_CN" fails on the underscore. The
// ranges are spelled out, so the locale has no say.
bool ValidLang(std::string_view lang) {
  if (lang.size() < 2 || lang.size() > 8) return false;
  return std::all_of(lang.begin(), lang.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; });
}

// Reads a decimal number that must fill the whole text once blanks at the ends are cut: " 3 "
// gives 3, "3x" fails because p stops before the end, and a value too large for int fails through
// ec. After "3x" *out already holds 3, so callers must drop it on false.
bool ParseInt(std::string_view s, int* out) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return ec == std::errc() && p == s.data() + s.size();
}

// Takes an index from 0 and shows it from 1, so index 0 reads "challenge 1: ".
std::string Where(size_t index) { return "challenge " + std::to_string(index + 1) + ": "; }

// Fills lang and category from the defaults where the file left them out.
bool Finish(ChallengeRow* row, bool hasLang, bool hasCategory, const RowDefaults& defaults, size_t index,
            std::string* error) {
  if (!hasLang) {
    if (!defaults.lang) {
      *error = Where(index) + "no language (give it in the file or with --lang)";
      return false;
    }
    row->lang = *defaults.lang;
  }
  if (!hasCategory) {
    if (!defaults.category) {
      *error = Where(index) + "no category (give it in the file or with --category)";
      return false;
    }
    row->category = *defaults.category;
  }
  // Checked after the defaults are in, so a bad language or category from the defaults is refused
  // like one from the file.
  std::string why = CheckRow(*row);
  if (!why.empty()) {
    *error = Where(index) + why;
    return false;
  }
  return true;
}

// False means either absent or unusable; only why tells them apart, and it stays untouched when
// the member is absent. Callers can thus read several members in a row and look at why once.
bool IntMember(const ordered_json& obj, const char* name, int* out, std::string* why) {
  auto it = obj.find(name);
  if (it == obj.end()) return false;
  // A number written with a fraction, such as 3.0, is refused here too.
  if (!it->is_number_integer()) {
    *why = std::string("\"") + name + "\" is not an integer";
    return false;
  }
  auto v = it->get<long long>();
  // A coarse bound that lets the value fit an int before the cast; the real limits of each column
  // are in CheckRow.
  if (v < -1000000 || v > 1000000) {
    *why = std::string("\"") + name + "\" is out of range";
    return false;
  }
  *out = static_cast<int>(v);
  return true;
}

bool StringMember(const ordered_json& obj, const char* name, std::string* out, std::string* why) {
  auto it = obj.find(name);
  if (it == obj.end()) return false;
  if (!it->is_string()) {
    *why = std::string("\"") + name + "\" is not a string";
    return false;
  }
  *out = it->get<std::string>();
  return true;
}

}  // namespace

// Decodes each sequence to its code point, since the bit patterns alone would let wrong encodings
// through. The bytes E2 82 AC give n = 2 and cp = 2, then 130, then 8364, which is U+20AC and
// passes. C0 80 has the right pattern but decodes to 0, below 0x80, and is refused as overlong.
bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t n;
    unsigned cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3, cp = c & 0x07;
    } else {
      // A continuation byte with no lead before it, or a byte from 0xF8 up.
      return false;
    }
    // The last byte of the sequence is at i + n, so that index must lie inside the text before the
    // loop below reads it.
    if (i + n >= s.size()) return false;  // truncated sequence
    for (size_t k = 1; k <= n; ++k) {
      auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || (cp >= 0xD800 && cp <= 0xDFFF) ||
        cp > 0x10FFFF)
      return false;
    i += n + 1;
  }
  return true;
}

// The first rule broken gives the reason, so one message comes back even for a row with several
// faults. Lengths are counted in bytes: a title of 101 two-byte letters is 202 bytes and too long.
std::string CheckRow(const ChallengeRow& row) {
  if (!ValidLang(row.lang)) return "language \"" + row.lang + "\" is not a language code";
  if (row.category < 0 || row.category > 4) return "category must be 0 to 4";
  if (row.colortemp < 0 || row.colortemp > 4) return "colortemp must be 0 to 4";
  if (row.players < 1 || row.players > 99) return "players must be 1 to 99";
  if (row.title.empty()) return "empty title";
  if (row.question.empty()) return "empty question";
  if (row.title.size() > 200) return "title longer than 200 bytes";
  if (row.question.size() > 2000) return "question longer than 2000 bytes";
  if (!IsValidUtf8(row.title) || !IsValidUtf8(row.question)) return "text is not UTF-8";
  return {};
}

bool ParseJson(std::string_view text, const RowDefaults& defaults, std::vector<ChallengeRow>* rows,
               std::string* error) {
  // With exceptions turned off, a syntax error comes back as a discarded value instead of a throw.
  ordered_json doc = ordered_json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    *error = "not valid JSON";
    return false;
  }
  // The nearest value wins: a row's own member, then the file's top-level one, then what the
  // caller passed.
  RowDefaults fileDefaults = defaults;
  const ordered_json* list = &doc;
  if (doc.is_object()) {
    std::string why;
    std::string lang;
    int category;
    if (StringMember(doc, "lang", &lang, &why)) fileDefaults.lang = lang;
    if (IntMember(doc, "category", &category, &why)) fileDefaults.category = category;
    // Absent members leave why empty, so this stops only on a lang or category that is present but
    // unusable.
    if (!why.empty()) {
      *error = why;
      return false;
    }
    auto it = doc.find("challenges");
    if (it == doc.end()) {
      *error = "object without a \"challenges\" array";
      return false;
    }
    list = &*it;
  }
  if (!list->is_array()) {
    *error = "expected an array of challenges";
    return false;
  }
  std::vector<ChallengeRow> out;
  for (size_t i = 0; i < list->size(); ++i) {
    const auto& obj = (*list)[i];
    if (!obj.is_object()) {
      *error = Where(i) + "not an object";
      return false;
    }
    ChallengeRow row;
    std::string why;
    bool hasLang = StringMember(obj, "lang", &row.lang, &why);
    bool hasCategory = IntMember(obj, "category", &row.category, &why);
    // The why.empty() test keeps an earlier reason, such as "title" not being a string, from being
    // replaced by the claim that it is missing.
    if (!StringMember(obj, "title", &row.title, &why) && why.empty()) why = "no \"title\"";
    if (!StringMember(obj, "question", &row.question, &why) && why.empty()) why = "no \"question\"";
    // Optional: when absent, the row keeps the value ChallengeRow starts with, and the false
    // return needs no look.
    IntMember(obj, "colortemp", &row.colortemp, &why);
    IntMember(obj, "players", &row.players, &why);
    if (!why.empty()) {
      *error = Where(i) + why;
      return false;
    }
    if (!Finish(&row, hasLang, hasCategory, fileDefaults, i, error)) return false;
    out.push_back(std::move(row));
  }
  // Reached only when every row passed, so a failed parse leaves the caller's list as it was.
  rows->insert(rows->end(), out.begin(), out.end());
  return true;
}

namespace {

// RFC 4180 records; false on an unterminated quote.
bool SplitCsv(std::string_view text, std::vector<std::vector<std::string>>* records) {
  std::vector<std::string> record;
  std::string field;
  // fieldStarted tells an opening quote from a quote that is plain text, as in 5" tall, where the
  // field already has a character. It stays true after the closing quote, so a later quote in that
  // field is text as well.
  bool quoted = false, fieldStarted = false;
  size_t i = 0;
  auto endRecord = [&] {
    record.push_back(std::move(field));
    field.clear();
    // A line with nothing on it yields one empty field and is dropped, so blank lines do not count
    // as challenges. A line with just a comma has two fields and is kept.
    bool blank = record.size() == 1 && record[0].empty();
    if (!blank) records->push_back(std::move(record));
    record.clear();
    fieldStarted = false;
  };
  while (i < text.size()) {
    char c = text[i];
    if (quoted) {
      if (c == '"') {
        // Two quotes inside a quoted field stand for one: "a""b" gives a"b. Both are skipped
        // together, or the second would be taken for the closing quote.
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          i += 2;
          continue;
        }
        quoted = false;
      } else {
        field += c;
      }
      ++i;
      continue;
    }
    if (c == '"' && !fieldStarted) {
      quoted = fieldStarted = true;
    } else if (c == ',') {
      record.push_back(std::move(field));
      field.clear();
      fieldStarted = false;
    } else if (c == '\n') {
      endRecord();
    } else if (c == '\r') {
      // part of a CRLF line end
    } else {
      field += c;
      fieldStarted = true;
    }
    ++i;
  }
  if (quoted) return false;
  // The last line may lack a line end. The test on record catches a text ending in a comma, whose
  // final empty field would otherwise be lost with its record.
  if (fieldStarted || !field.empty() || !record.empty()) endRecord();
  return true;
}

}  // namespace

bool ParseCsv(std::string_view text, const RowDefaults& defaults, std::vector<ChallengeRow>* rows, std::string* error) {
  // Left in place, these three bytes would become part of the first column's name, which would
  // then match none of the known ones.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // spreadsheet BOM
  if (!IsValidUtf8(text)) {
    *error = "file is not UTF-8";
    return false;
  }
  std::vector<std::vector<std::string>> records;
  if (!SplitCsv(text, &records)) {
    *error = "unterminated quoted field";
    return false;
  }
  if (records.empty()) {
    *error = "no header line";
    return false;
  }
  enum Col { Lang, Category, Colortemp, Title, Question, Players, Ignored };
  std::vector<Col> cols;
  bool hasTitle = false, hasQuestion = false;
  // Copied, because the name is trimmed here. Matching is exact, so "Title" counts as an unknown
  // column.
  for (auto name : records[0]) {
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    Col c = name == "lang"        ? Lang
            : name == "category"  ? Category
            : name == "colortemp" ? Colortemp
            : name == "title"     ? Title
            : name == "question"  ? Question
            : name == "players"   ? Players
                                  : Ignored;
    // Unknown columns may repeat, since their cells are never read.
    if (c != Ignored && std::find(cols.begin(), cols.end(), c) != cols.end()) {
      *error = "column \"" + name + "\" appears twice";
      return false;
    }
    hasTitle |= c == Title;
    hasQuestion |= c == Question;
    cols.push_back(c);
  }
  if (!hasTitle || !hasQuestion) {
    *error = "the header line must name the columns title and question";
    return false;
  }
  std::vector<ChallengeRow> out;
  for (size_t r = 1; r < records.size(); ++r) {
    const auto& rec = records[r];
    size_t i = r - 1;
    // Also what makes rec[k] below valid for each column.
    if (rec.size() != cols.size()) {
      *error = Where(i) + std::to_string(rec.size()) + " fields, the header has " + std::to_string(cols.size());
      return false;
    }
    ChallengeRow row;
    bool hasLang = false, hasCategory = false;
    for (size_t k = 0; k < cols.size(); ++k) {
      const std::string& v = rec[k];
      bool ok = true;
      switch (cols[k]) {
        case Lang:
          // An empty cell counts as left out, so Finish puts the default over the empty text
          // stored here.
          hasLang = !v.empty();
          row.lang = v;
          break;
        case Category:
          hasCategory = !v.empty();
          // An empty cell is allowed and leaves the row's initial value; the same holds for
          // colortemp and players.
          ok = v.empty() || ParseInt(v, &row.category);
          break;
        case Colortemp: ok = v.empty() || ParseInt(v, &row.colortemp); break;
        case Players: ok = v.empty() || ParseInt(v, &row.players); break;
        case Title: row.title = v; break;
        case Question: row.question = v; break;
        case Ignored: break;
      }
      if (!ok) {
        *error = Where(i) + "\"" + v + "\" is not an integer";
        return false;
      }
    }
    if (!Finish(&row, hasLang, hasCategory, defaults, i, error)) return false;
    out.push_back(std::move(row));
  }
  rows->insert(rows->end(), out.begin(), out.end());
  return true;
}

// Writes one compact line. Language, category and players are left out, which is why the engine's
// feed query need not fetch them.
std::string FeedJson(const std::vector<ChallengeRow>& rows) {
  ordered_json arr = ordered_json::array();
  for (const auto& r : rows) {
    arr.push_back({{"id", r.id}, {"colortemp", r.colortemp}, {"title", r.title}, {"question", r.question}});
  }
  // Stored text is checked UTF-8; "replace" keeps a damaged row from breaking the whole feed.
  return arr.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Indented by two spaces for reading and diffing. ParseJson skips id, good and bad, so importing
// an export brings back the texts and settings but not the votes.
std::string ExportJson(const std::vector<ChallengeRow>& rows) {
  ordered_json arr = ordered_json::array();
  for (const auto& r : rows) {
    arr.push_back({{"id", r.id},
                   {"lang", r.lang},
                   {"category", r.category},
                   {"colortemp", r.colortemp},
                   {"players", r.players},
                   {"title", r.title},
                   {"question", r.question},
                   {"good", r.good},
                   {"bad", r.bad}});
  }
  return arr.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool LoadSeed(const std::string& dir, std::vector<ChallengeRow>* rows, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    *error = "seed folder " + dir + " not found";
    return false;
  }
  // One digit only. The name category-7.json matches too, but a challenge that takes its category
  // from it is refused by CheckRow, which ends the load.
  static const std::regex kName("category-([0-9])\\.json");
  std::vector<fs::path> files;
  for (const auto& langDir : fs::directory_iterator(dir, ec)) {
    // Loose files beside the language folders are passed over.
    if (!langDir.is_directory()) continue;
    for (const auto& f : fs::directory_iterator(langDir.path(), ec)) {
      if (std::regex_match(f.path().filename().string(), kName)) files.push_back(f.path());
    }
  }
  if (ec) {
    *error = "cannot list " + dir + ": " + ec.message();
    return false;
  }
  // Sorted so that ids come out the same on every machine.
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    // A file that could not be opened leaves in failed and is caught here.
    if (!in) {
      *error = "cannot read " + f.string();
      return false;
    }
    std::smatch m;
    // The match results point into this string, so it has to be a named variable that outlives m.
    std::string name = f.filename().string();
    std::regex_match(name, m, kName);
    // For fr/category-2.json this gives "fr" and 2; a language or category written in the file
    // still wins over them.
    RowDefaults d{f.parent_path().filename().string(), std::stoi(m[1].str())};
    std::string why;
    // A bad file ends the load, with the rows of the files before it already in the caller's list.
    if (!ParseJson(ss.str(), d, rows, &why)) {
      *error = f.string() + ": " + why;
      return false;
    }
  }
  return true;
}

std::string DefaultSeedDir() {
  // The installed folder beside the executable (a build tree has none), else
  // the source tree's, else a content/ in the working folder.
#ifdef TOVALO_CONTENT_DIR
  const std::string source = TOVALO_CONTENT_DIR;
#else
  const std::string source;
#endif
  // May be empty; then an empty text is passed on rather than "/content", which would name a
  // folder at the root.
  std::string installed = InstalledDataDir();
  std::string found = FirstFolder({installed.empty() ? std::string() : installed + "/content", source});
  return found.empty() ? "content" : found;
}

}  // namespace tovalo::server::content
