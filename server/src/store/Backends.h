// The two engines behind OpenStore.
#pragma once

#include <memory>
#include <string>

#include "store/Store.h"

namespace tovalo::server {

template <typename T>
StoreResult<T> Fail(std::string error) {
  StoreResult<T> r;
  r.status = StoreStatus::Error;
  r.error = std::move(error);
  return r;
}

template <typename T>
StoreResult<T> Okay(T value) {
  StoreResult<T> r;
  r.status = StoreStatus::Ok;
  r.value = std::move(value);
  return r;
}

std::unique_ptr<Store> OpenSqliteStore(const std::string& path, const StoreOptions& options,
                                       std::string* error);
std::unique_ptr<Store> OpenPostgresStore(const std::string& url, const StoreOptions& options,
                                         std::string* error);

// A new engine of type S, or nullptr and *error when its Init(&why) fails.
template <typename S>
std::unique_ptr<Store> OpenInitialized(const std::string& where, const StoreOptions& options, std::string* error) {
  auto store = std::make_unique<S>(where, options);
  std::string why;
  if (!store->Init(&why)) {
    if (error) *error = why;
    return nullptr;
  }
  return store;
}

}  // namespace tovalo::server
