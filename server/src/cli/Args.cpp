/*
 * Splits a command line into named options and positional arguments against a table the caller
 * supplies, and checks whole-number values. ParseArgs stops at the first bad argument with a
 * message in error; what it had gathered by then stays in out. Values are kept as text, so a
 * caller checks their ranges afterwards, for instance with ParseNumber.
 */
#include "cli/Args.h"

#include <cerrno>
#include <cstdlib>

namespace tovalo::server {

// "--name value", "--name=value", "--help"/"-h"; "--" ends the options.
bool ParseArgs(int argc, char** argv, const std::vector<OptionDef>& defs, Parsed* out, std::string* error) {
  bool optionsDone = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // A lone "-" is shorter than two characters and so counts as positional, which import uses for
    // standard input.
    if (optionsDone || a.size() < 2 || a[0] != '-') {
      out->positional.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsDone = true;
      continue;
    }
    if (a == "--help" || a == "-h") {
      out->help = true;
      continue;
    }
    if (a.rfind("--", 0) != 0) {
      *error = "unknown option " + a;
      return false;
    }
    std::string name = a.substr(2), value;
    bool inlineValue = false;
    // "--limit=5" splits into "limit" and "5"; only the first "=" counts, so a value may hold more
    // of them.
    if (auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
      inlineValue = true;
    }
    const OptionDef* def = nullptr;
    if (name == "db") {
      static const OptionDef db{"db", true};
      def = &db;
    }
    for (const auto& s : defs)
      if (name == s.name) def = &s;
    if (!def) {
      *error = "unknown option --" + name;
      return false;
    }
    if (def->takesValue && !inlineValue) {
      if (i + 1 >= argc) {
        *error = "--" + name + " needs a value";
        return false;
      }
      value = argv[++i];
    } else if (!def->takesValue && inlineValue) {
      *error = "--" + name + " takes no value";
      return false;
    }
    if (name == "db") {
      if (value.empty()) {
        *error = "--db needs a path or a postgresql:// URL";
        return false;
      }
      out->db = value;
      out->dbGiven = true;
    } else {
      out->opts[name] = value;
    }
  }
  return true;
}

bool ParseNumber(const std::string& option, const std::string& text, long lo, long hi, long* out, std::string* error) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text.c_str(), &end, 10);
  // strtol stops at the first character it cannot use, so "12x" leaves end on the "x" and is
  // refused.
  if (errno != 0 || text.empty() || *end != '\0' || v < lo || v > hi) {
    *error = "--" + option + " takes a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
             ", not '" + text.substr(0, 32) + "'";
    return false;
  }
  *out = v;
  return true;
}

}  // namespace tovalo::server
