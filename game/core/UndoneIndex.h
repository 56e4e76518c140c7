// Where the next challenge not yet shown sits in the play order. The search
// for it would otherwise walk over every shown challenge after each rewind of
// the cursor; this keeps, for each position, a link to the next position that
// may still be open (union-find with path halving), so a search costs next to
// nothing however long the list is.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "game/content/Chalenge.h"
#include "game/core/DoneList.h"

class UndoneIndex {
 public:
  // The list's order or the done list changed wholesale.
  void Invalidate() { valid_ = false; }

  // The first position >= from whose challenge is not in done, or the list's
  // size when there is none.
  int NextUndone(const std::vector<HelperClass::Chalenge>& list, int from, DoneList& done, int category);

  // id was just entered in the done list.
  void MarkDone(std::int32_t id);

 private:
  void Rebuild(const std::vector<HelperClass::Chalenge>& list, DoneList& done, int category);
  int Find(int p);

  bool valid_ = false;
  const HelperClass::Chalenge* data_ = nullptr;
  std::size_t size_ = 0;
  int category_ = 0;
  std::vector<int> next_;  // next_[p] == p: position p is open (size_ is the end)
  std::unordered_map<std::int32_t, std::vector<int>> positions_;  // open positions per id
};
