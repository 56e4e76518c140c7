/*
 * Derives the data folder from the running executable's path and picks the first existing folder
 * from a list.
 */
#include "util/InstallPaths.h"

#include <filesystem>

namespace tovalo::server {

std::string InstalledDataDir() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return {};
  return (exe.parent_path().parent_path() / "share" / "tovalo").string();
}

std::string FirstFolder(std::initializer_list<std::string> candidates) {
  for (const auto& c : candidates) {
    std::error_code ec;
    // With an error_code, an unreadable candidate is skipped instead of throwing.
    if (!c.empty() && std::filesystem::is_directory(c, ec)) return c;
  }
  return {};
}

}  // namespace tovalo::server
