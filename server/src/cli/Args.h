// The option parser every subcommand uses: "--name value", "--name=value",
// "--help"/"-h", "--" ending the options, and --db for all of them.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace tovalo::server {

struct OptionDef {
  const char* name;  // without the leading "--"
  bool takesValue;
};

struct Parsed {
  std::map<std::string, std::string> opts;
  std::vector<std::string> positional;
  bool help = false;
  std::string db = "tovalo.db";
  bool dbGiven = false;
};

bool ParseArgs(int argc, char** argv, const std::vector<OptionDef>& defs, Parsed* out, std::string* error);

// A whole number from lo to hi; the refusal names the option and the range.
bool ParseNumber(const std::string& option, const std::string& text, long lo, long hi, long* out, std::string* error);

}  // namespace tovalo::server
