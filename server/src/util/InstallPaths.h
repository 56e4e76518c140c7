// Where an installed tovalo-server finds its data: share/tovalo beside the
// bin/ folder that holds the executable, wherever the tree was installed and
// whatever the working folder is.
#pragma once

#include <string>

namespace tovalo::server {

// <prefix>/share/tovalo for the running executable; empty when unknown.
std::string InstalledDataDir();

// The first folder of the list that exists, or empty.
std::string FirstFolder(std::initializer_list<std::string> candidates);

}  // namespace tovalo::server
