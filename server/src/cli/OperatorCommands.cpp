// Operator subcommands: import, export, soft, stats, migrate.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Args.h"
#include "cli/Commands.h"
#include "store/Content.h"
#include "store/Store.h"

namespace tovalo::server {

namespace {

constexpr int kOk = 0, kRuntime = 1, kUsage = 2;

// Returns the exit code as well as printing, so a command can leave with a single return
// statement.
int Usage(const char* cmd, const std::string& error, const char* help) {
  std::fprintf(stderr, "tovalo-server %s: %s\n\n%s", cmd, error.c_str(), help);
  return kUsage;
}

// Leaves the help text out, because here the command line was understood and something later
// failed.
int Runtime(const char* cmd, const std::string& error) {
  std::fprintf(stderr, "tovalo-server %s: %s\n", cmd, error.c_str());
  return kRuntime;
}

// Accepts text only when all of it is one integer from lo to hi. On a range failure *out has
// already been written, so callers use it only after a true result.
bool ParseIntArg(const std::string& s, int lo, int hi, int* out) {
  // At most nine characters keep the value inside a 32-bit int: 999999999 passes, a ten-digit
  // number is refused before stoi sees it.
  if (s.empty() || s.size() > 9) return false;
  size_t used = 0;
  try {
    *out = std::stoi(s, &used);
  } catch (...) {
    return false;
  }
  // stoi reads "12x" as 12 with used at 2, while the text has 3 characters, so trailing text is
  // refused here.
  return used == s.size() && *out >= lo && *out <= hi;
}

// --lang and --category shared by import, export and stats.
bool Filters(const Parsed& p, std::optional<std::string>* lang, std::optional<int>* category, std::string* error) {
  // An option that was not given leaves its optional as the caller made it. For export and stats
  // that means no filter, for import no default for rows that name no language.
  if (auto it = p.opts.find("lang"); it != p.opts.end()) {
    // "--lang=" passes ParseArgs with an empty value, so it has to be caught here.
    if (it->second.empty()) {
      *error = "--lang needs a language code such as en";
      return false;
    }
    *lang = it->second;
  }
  if (auto it = p.opts.find("category"); it != p.opts.end()) {
    int c;
    if (!ParseIntArg(it->second, 0, 4, &c)) {
      *error = "--category must be 0 to 4, not '" + it->second + "'";
      return false;
    }
    *category = c;
  }
  return true;
}

// Returns null with error set when the store cannot be opened. Callers turn that into a runtime
// failure, not a usage error.
std::unique_ptr<Store> Open(const std::string& db, std::string* error, bool seed = true) {
  StoreOptions o;
  o.seed = seed;
  return OpenStore(db, o, error);
}

bool ReadAll(const std::string& path, std::string* out, std::string* error) {
  if (path == "-") {
    std::stringstream ss;
    ss << std::cin.rdbuf();
    *out = ss.str();
    return true;
  }
  // Binary mode keeps the bytes as they are, without line-end translation on platforms that do it.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  if (in.bad()) {
    *error = "cannot read " + path;
    return false;
  }
  *out = ss.str();
  return true;
}

const char* const kDbHelp =
    "  --db PATH_OR_URL   SQLite file (default tovalo.db) or postgresql://user@host:port/name\n";

// The help texts state limits that the code checks elsewhere, such as category 0 to 4 in Filters.
// Change both together.
const char* const kImportHelp =
    "usage: tovalo-server import [--db PATH_OR_URL] [--lang xx] [--category N] [--format json|csv] FILE...\n"
    "\n"
    "Adds the challenges of each FILE (\"-\" reads standard input). A challenge already\n"
    "present (same language, category, title and question) only gets its colortemp and\n"
    "players updated, so importing a file twice changes nothing.\n"
    "\n"
    "JSON: an array of {\"title\", \"question\", \"colortemp\", \"players\", \"lang\", \"category\"}\n"
    "      objects, or {\"lang\", \"category\", \"challenges\": [...]}; what export writes.\n"
    "CSV:  a header line naming the columns (title and question required; lang, category,\n"
    "      colortemp, players optional), RFC 4180 quoting.\n"
    "\n"
    "options:\n"
    "  --lang xx          language of the rows that do not name one\n"
    "  --category N       server category (0 to 4) of the rows that do not name one\n"
    "  --format F         json or csv (default: csv for *.csv files, json otherwise)\n"
    "  --replace          also remove the challenges of each language and category the\n"
    "                     files hold that they no longer list (their votes go with them)\n";

const char* const kExportHelp =
    "usage: tovalo-server export [--db PATH_OR_URL] [--lang xx] [--category N] [--output FILE]\n"
    "\n"
    "Writes the challenges as JSON (the format import reads), with their vote counters.\n"
    "\n"
    "options:\n"
    "  --lang xx          only this language\n"
    "  --category N       only this server category (0 to 4)\n"
    "  --output FILE      write to FILE instead of standard output\n";

const char* const kSoftHelp =
    "usage: tovalo-server soft [--db PATH_OR_URL] list\n"
    "       tovalo-server soft [--db PATH_OR_URL] set APP VERSION PLATFORM normal|soft\n"
    "\n"
    "Lists the app versions with a decided wording, or decides one. A version without a\n"
    "row gets the soft wording unless the server is told otherwise.\n"
    "Example: tovalo-server soft set Tovalo 2.1.7 1 normal\n";

const char* const kStatsHelp =
    "usage: tovalo-server stats [--db PATH_OR_URL] [--lang xx] [--category N] [--limit N] [--reported]\n"
    "\n"
    "Likes, dislikes and reports per challenge, the least liked first (likes minus\n"
    "dislikes, then the most dislikes); with --reported, the most reported first.\n"
    "\n"
    "options:\n"
    "  --reported         the most reported first (challenges without a report left out)\n"
    "  --lang xx          only this language\n"
    "  --category N       only this server category (0 to 4)\n"
    "  --limit N          at most N lines\n";

const char* const kMigrateHelp =
    "usage: tovalo-server migrate [--db PATH_OR_URL] [--no-seed]\n"
    "\n"
    "Creates the database or brings its schema up to date, and prints its version.\n"
    "A new database gets the built-in English challenges unless --no-seed is given.\n";

// The --db line goes directly after the text, so each help text has to end with a newline.
// Commands keep the result in a local string because Usage takes a bare pointer into it.
std::string WithDb(const char* help) { return std::string(help) + kDbHelp; }

}  // namespace

// Reads and parses all files into one list before it opens the store, then hands the list over in
// a single call. A file that cannot be opened or parsed therefore ends the command with the
// database untouched.
int CmdImport(int argc, char** argv) {
  const std::string help = WithDb(kImportHelp);
  Parsed p;
  std::string error;
  if (!ParseArgs(argc, argv, {{"lang", true}, {"category", true}, {"format", true}, {"replace", false}}, &p, &error))
    return Usage("import", error, help.c_str());
  // The comma operator prints the help and then yields kOk as the return value. This comes before
  // the other checks, so --help works without a file.
  if (p.help) return std::fputs(help.c_str(), stdout), kOk;
  content::RowDefaults defaults;
  if (!Filters(p, &defaults.lang, &defaults.category, &error)) return Usage("import", error, help.c_str());
  // Stays empty when --format is absent, which lets each file's name decide below.
  std::string format;
  if (auto it = p.opts.find("format"); it != p.opts.end()) {
    format = it->second;
    if (format != "json" && format != "csv") return Usage("import", "--format must be json or csv", help.c_str());
  }
  if (p.positional.empty()) return Usage("import", "no file given", help.c_str());

  // Shared by all files on purpose: Replace removes what the list no longer holds, so calling it
  // file by file could remove the rows of an earlier file in the same language and category.
  std::vector<ChallengeRow> rows;
  for (const auto& file : p.positional) {
    std::string text;
    if (!ReadAll(file, &text, &error)) return Runtime("import", error);
    // For "a.csv" the size is 5 and the comparison starts at index 1. The test is case-sensitive,
    // so "a.CSV" is parsed as JSON unless --format says csv.
    bool csv = format == "csv" || (format.empty() && file.size() > 4 && file.compare(file.size() - 4, 4, ".csv") == 0);
    // The parsers append to rows, so the difference in size is this file's share: 3 rows before
    // and 8 after prints 5.
    size_t before = rows.size();
    bool ok =
        csv ? content::ParseCsv(text, defaults, &rows, &error) : content::ParseJson(text, defaults, &rows, &error);
    if (!ok) return Runtime("import", file + ": " + error);
    std::printf("%s: %zu challenges read\n", file.c_str(), rows.size() - before);
  }
  auto store = Open(p.db, &error);
  if (!store) return Runtime("import", error);
  if (p.opts.count("replace")) {
    auto r = store->Replace(rows);
    if (!r) return Runtime("import", r.error);
    // The middle number is derived: with 10 rows read and 3 added, 7 are reported as already
    // present.
    std::printf("%d new, %zu already present, %d removed\n", r.value.added,
                rows.size() - static_cast<size_t>(r.value.added), r.value.removed);
    return kOk;
  }
  auto r = store->Import(rows);
  if (!r) return Runtime("import", r.error);
  std::printf("%d new, %zu already present\n", r.value, rows.size() - static_cast<size_t>(r.value));
  return kOk;
}

// Writes the selected challenges as JSON, to standard output unless --output names a file. The
// whole text is built in memory first, so a failed store call produces no partial output.
int CmdExport(int argc, char** argv) {
  const std::string help = WithDb(kExportHelp);
  Parsed p;
  std::string error;
  if (!ParseArgs(argc, argv, {{"lang", true}, {"category", true}, {"output", true}}, &p, &error))
    return Usage("export", error, help.c_str());
  if (p.help) return std::fputs(help.c_str(), stdout), kOk;
  std::optional<std::string> lang;
  std::optional<int> category;
  if (!Filters(p, &lang, &category, &error)) return Usage("export", error, help.c_str());
  if (!p.positional.empty()) return Usage("export", "unexpected argument " + p.positional[0], help.c_str());
  auto store = Open(p.db, &error);
  if (!store) return Runtime("export", error);
  auto r = store->Export(lang, category);
  if (!r) return Runtime("export", r.error);
  std::string text = content::ExportJson(r.value);
  // "--output -" means standard output, the counterpart of "-" in import.
  if (auto it = p.opts.find("output"); it != p.opts.end() && it->second != "-") {
    // Opening truncates an existing file, which is why it happens only after the store has
    // delivered the rows.
    std::ofstream out(it->second, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so a write that fails only at that point still shows in the test
    // below. A failed open shows there too, because the stream stays in its failed state.
    out.close();
    if (!out) return Runtime("export", "cannot write " + it->second);
    std::fprintf(stderr, "%zu challenges written to %s\n", r.value.size(), it->second.c_str());
  } else {
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0) return Runtime("export", "cannot write to standard output");
  }
  return kOk;
}

// The first positional argument picks the action and the rest belong to it. The option table is
// empty, yet --db and --help still work because ParseArgs handles them itself.
int CmdSoft(int argc, char** argv) {
  const std::string help = WithDb(kSoftHelp);
  Parsed p;
  std::string error;
  if (!ParseArgs(argc, argv, {}, &p, &error)) return Usage("soft", error, help.c_str());
  if (p.help) return std::fputs(help.c_str(), stdout), kOk;
  const auto& a = p.positional;
  if (a.empty()) return Usage("soft", "say list or set", help.c_str());
  if (a[0] == "list") {
    if (a.size() != 1) return Usage("soft", "list takes no arguments", help.c_str());
    auto store = Open(p.db, &error);
    if (!store) return Runtime("soft", error);
    auto r = store->ListSoft();
    if (!r) return Runtime("soft", r.error);
    // The column widths repeat those of the row format below; change them together or the table no
    // longer lines up.
    std::printf("%-20s %-12s %-8s %s\n", "app", "version", "platform", "wording");
    for (const auto& s : r.value)
      std::printf("%-20s %-12s %-8d %s\n", s.app.c_str(), s.version.c_str(), s.platform, s.soft ? "soft" : "normal");
    return kOk;
  }
  if (a[0] == "set") {
    // The count includes the word "set" itself, so four arguments follow it.
    if (a.size() != 5) return Usage("soft", "set needs APP VERSION PLATFORM normal|soft", help.c_str());
    // The 0 and false are placeholders until the platform and the wording have been checked.
    SoftRow row{a[1], a[2], 0, false};
    // The limit counts bytes, not characters: 60 two-byte letters make 120 bytes and are refused.
    if (row.app.empty() || row.version.empty() || !content::IsValidUtf8(row.app) ||
        !content::IsValidUtf8(row.version) || row.app.size() > 100 || row.version.size() > 100)
      return Usage("soft", "APP and VERSION must be non-empty text of at most 100 bytes", help.c_str());
    // A negative platform starts with "-" and would be taken for an option, so it has to come
    // after "--", as in: soft set App 1.0 -- -1 normal.
    if (!ParseIntArg(a[3], -1000000, 1000000, &row.platform))
      return Usage("soft", "PLATFORM must be an integer, not '" + a[3] + "'", help.c_str());
    if (a[4] != "normal" && a[4] != "soft")
      return Usage("soft", "say normal or soft, not '" + a[4] + "'", help.c_str());
    row.soft = a[4] == "soft";
    // Opened only after every argument has passed, so a usage error never reaches the database.
    auto store = Open(p.db, &error);
    if (!store) return Runtime("soft", error);
    auto r = store->SetSoft(row);
    if (!r) return Runtime("soft", r.error);
    std::printf("%s %s on platform %d: %s wording\n", row.app.c_str(), row.version.c_str(), row.platform,
                row.soft ? "soft" : "normal");
    return kOk;
  }
  return Usage("soft", "unknown action '" + a[0] + "'", help.c_str());
}

// Stats takes no filter, so language, category and limit are applied here while printing, unlike
// in export, where the store gets the filters.
int CmdStats(int argc, char** argv) {
  const std::string help = WithDb(kStatsHelp);
  Parsed p;
  std::string error;
  if (!ParseArgs(argc, argv, {{"lang", true}, {"category", true}, {"limit", true}, {"reported", false}}, &p, &error))
    return Usage("stats", error, help.c_str());
  if (p.help) return std::fputs(help.c_str(), stdout), kOk;
  std::optional<std::string> lang;
  std::optional<int> category;
  if (!Filters(p, &lang, &category, &error)) return Usage("stats", error, help.c_str());
  // Stands for no limit when --limit is absent.
  int limit = 1 << 30;
  if (auto it = p.opts.find("limit"); it != p.opts.end() && !ParseIntArg(it->second, 1, 1 << 30, &limit))
    return Usage("stats", "--limit must be a positive integer", help.c_str());
  if (!p.positional.empty()) return Usage("stats", "unexpected argument " + p.positional[0], help.c_str());
  auto store = Open(p.db, &error);
  if (!store) return Runtime("stats", error);
  auto r = store->Stats();
  if (!r) return Runtime("stats", r.error);
  const bool reported = p.opts.count("reported") > 0;
  if (reported) {
    std::erase_if(r.value, [](const ChallengeRow& c) { return c.reports == 0; });
    // The stable sort keeps the store's order among equal counts: reports of 2, 5, 2 become 5, 2,
    // 2 with the two 2s in their earlier order.
    std::stable_sort(r.value.begin(), r.value.end(),
                     [](const ChallengeRow& a, const ChallengeRow& b) { return a.reports > b.reports; });
  }
  std::printf("%8s %-4s %3s %7s %8s %7s  %s\n", "id", "lang", "cat", "likes", "dislikes", "reports",
              "title / question");
  int shown = 0;
  for (const auto& c : r.value) {
    // Rows that are filtered out are skipped before the counter, so the limit counts printed lines
    // only.
    if ((lang && c.lang != *lang) || (category && c.category != *category)) continue;
    // With a limit of 2, the first two matching rows see 0 and 1 and are printed; the third sees 2
    // and ends the loop.
    if (shown++ >= limit) break;
    // The casts make the arguments match %lld whatever integer type the row uses on this platform.
    std::printf("%8lld %-4s %3d %7lld %8lld %7lld  %s / %s\n", static_cast<long long>(c.id), c.lang.c_str(), c.category,
                static_cast<long long>(c.good), static_cast<long long>(c.bad), static_cast<long long>(c.reports),
                c.title.c_str(), c.question.c_str());
  }
  return kOk;
}

// Has no migration step of its own: it opens the store, then asks for the schema version and
// prints it.
int CmdMigrate(int argc, char** argv) {
  const std::string help = WithDb(kMigrateHelp);
  Parsed p;
  std::string error;
  if (!ParseArgs(argc, argv, {{"no-seed", false}}, &p, &error)) return Usage("migrate", error, help.c_str());
  if (p.help) return std::fputs(help.c_str(), stdout), kOk;
  if (!p.positional.empty()) return Usage("migrate", "unexpected argument " + p.positional[0], help.c_str());
  // The seed is on unless the flag is present; the other commands here leave it at its default of
  // true.
  auto store = Open(p.db, &error, p.opts.count("no-seed") == 0);
  if (!store) return Runtime("migrate", error);
  auto v = store->SchemaVersion();
  if (!v) return Runtime("migrate", v.error);
  std::printf("schema version %d\n", v.value);
  return kOk;
}

}  // namespace tovalo::server
