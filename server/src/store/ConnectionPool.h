// Database connections lent to one call at a time, opened on demand up to a
// limit; callers wait for a free one past it.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tovalo::server {

template <typename Conn>
class ConnectionPool {
 public:
  using Opener = std::function<std::unique_ptr<Conn>(std::string* error)>;
  // A connection that fails this on its return is dropped, and the next call opens a fresh one.
  using Check = std::function<bool(const Conn&)>;

  ConnectionPool(std::size_t limit, Opener open, Check healthy = {})
      : limit_(limit), open_(std::move(open)), healthy_(std::move(healthy)) {}

  class Lease {
   public:
    explicit Lease(ConnectionPool* pool) : pool_(pool) { conn_ = pool->Acquire(&error); }
    ~Lease() {
      if (conn_) pool_->Release(std::move(conn_));
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    explicit operator bool() const { return conn_ != nullptr; }
    Conn* operator->() { return conn_.get(); }
    Conn& operator*() { return *conn_; }
    std::string error;  // why no connection could be had

   private:
    ConnectionPool* pool_;
    std::unique_ptr<Conn> conn_;
  };

  Lease Borrow() { return Lease(this); }

 private:
  std::unique_ptr<Conn> Acquire(std::string* error) {
    std::unique_lock lk(mu_);
    cv_.wait(lk, [&] { return !free_.empty() || opened_ < limit_; });
    if (!free_.empty()) {
      auto c = std::move(free_.back());
      free_.pop_back();
      return c;
    }
    ++opened_;
    lk.unlock();
    auto c = open_(error);
    if (!c) {
      lk.lock();
      --opened_;
      cv_.notify_one();
    }
    return c;
  }

  void Release(std::unique_ptr<Conn> c) {
    std::unique_lock lk(mu_);
    if (!healthy_ || healthy_(*c)) {
      free_.push_back(std::move(c));
    } else {
      --opened_;
      lk.unlock();
      c.reset();
      lk.lock();
    }
    cv_.notify_one();
  }

  const std::size_t limit_;
  Opener open_;
  Check healthy_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::unique_ptr<Conn>> free_;
  std::size_t opened_ = 0;
};

}  // namespace tovalo::server
