// `tovalo-server serve`: parses the options and runs the HTTP service.
#include <cstdio>

#include "cli/Commands.h"

namespace tovalo::server {

int CmdServe(int argc, char** argv) {
  (void)argc;
  (void)argv;
  std::fprintf(stderr, "tovalo-server serve: not ready yet\n");
  return 1;
}

}  // namespace tovalo::server
