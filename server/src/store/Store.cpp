/*
 * Picks a database backend from the prefix of the given string and passes the options and error
 * slot on.
 */
#include "store/Store.h"

#include "store/Backends.h"

namespace tovalo::server {

std::unique_ptr<Store> OpenStore(const std::string& pathOrUrl, const StoreOptions& options,
                                 std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  if (pathOrUrl.empty()) {
    *error = "no database given";
    return nullptr;
  }
  // rfind from position 0 can match only at the start.
  if (pathOrUrl.rfind("postgresql://", 0) == 0 || pathOrUrl.rfind("postgres://", 0) == 0)
    return OpenPostgresStore(pathOrUrl, options, error);
  return OpenSqliteStore(pathOrUrl, options, error);
}

}  // namespace tovalo::server
