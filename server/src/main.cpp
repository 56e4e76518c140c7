/*
 * Picks the subcommand named by the first argument from one table and passes it the rest of the
 * command line; the usage text is printed from the same table, so a new row is both runnable and
 * listed.
 */
#include <cstdio>
#include <cstring>
#include <string_view>

#include "cli/Commands.h"

namespace {

struct Subcommand {
  const char* name;
  int (*run)(int, char**);
  const char* summary;
};

constexpr Subcommand kCommands[] = {
    {"serve", tovalo::server::CmdServe, "serve the web app and the game's posts"},
    {"import", tovalo::server::CmdImport, "import challenges from a JSON or CSV file"},
    {"export", tovalo::server::CmdExport, "export challenges as JSON"},
    {"soft", tovalo::server::CmdSoft, "list or set the soft wording per app version"},
    {"stats", tovalo::server::CmdStats, "likes and dislikes per challenge, least liked first"},
    {"migrate", tovalo::server::CmdMigrate, "create or upgrade the database schema"},
};

void Usage(std::FILE* out) {
  std::fprintf(out, "usage: tovalo-server <command> [options]\n\ncommands:\n");
  for (const auto& c : kCommands) std::fprintf(out, "  %-8s %s\n", c.name, c.summary);
  std::fprintf(out, "\n'tovalo-server <command> --help' describes a command's options.\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    Usage(stderr);
    return 2;
  }
  std::string_view cmd = argv[1];
  if (cmd == "--help" || cmd == "-h" || cmd == "help") {
    Usage(stdout);
    return 0;
  }
  for (const auto& c : kCommands) {
    // The command finds its own name in argv[0]: "tovalo-server import a.json" arrives with argc 3
    // and is passed on as argc 2 with "import" and "a.json". What it returns becomes the exit
    // status.
    if (cmd == c.name) return c.run(argc - 1, argv + 1);
  }
  std::fprintf(stderr, "tovalo-server: unknown command '%s'\n", argv[1]);
  Usage(stderr);
  return 2;
}
