// The two engines behind OpenStore.
#pragma once

#include <memory>
#include <string>

#include "store/Store.h"

namespace tovalo::server {

std::unique_ptr<Store> OpenSqliteStore(const std::string& path, const StoreOptions& options,
                                       std::string* error);
std::unique_ptr<Store> OpenPostgresStore(const std::string& url, const StoreOptions& options,
                                         std::string* error);

}  // namespace tovalo::server
