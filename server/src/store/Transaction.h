// One transaction on a connection of either engine: begun when made, rolled back
// when it ends uncommitted (an early return, a failed COMMIT), so that no
// connection is ever lent or reused inside an open or aborted transaction.
#pragma once

#include <string>

namespace tovalo::server {

// Conn says how its engine begins, commits and rolls back:
//   bool Begin(std::string* error); bool Commit(std::string* error); void Rollback();
template <class Conn>
class Transaction {
 public:
  Transaction(Conn& c, std::string* error) : c_(c), begun_(c.Begin(error)) {}
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction() {
    if (begun_ && !committed_) c_.Rollback();
  }

  // False, with the error given when made, when the transaction could not begin.
  explicit operator bool() const { return begun_; }

  [[nodiscard]] bool Commit(std::string* error) {
    committed_ = begun_ && c_.Commit(error);
    return committed_;
  }

 private:
  Conn& c_;
  const bool begun_;
  bool committed_ = false;
};

}  // namespace tovalo::server
