// Subcommands of tovalo-server. Each returns the process exit code:
// 0 success, 1 runtime failure (database, I/O), 2 usage error.
#pragma once

namespace tovalo::server {

int CmdServe(int argc, char** argv);
int CmdImport(int argc, char** argv);
int CmdExport(int argc, char** argv);
int CmdSoft(int argc, char** argv);
int CmdStats(int argc, char** argv);
int CmdMigrate(int argc, char** argv);

}  // namespace tovalo::server
