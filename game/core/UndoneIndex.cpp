/*
 * Each position links to itself while open and further on once shown, so a search follows links to
 * the first open one. The extra slot at the end links to itself and stops every search.
 */
#include "UndoneIndex.h"

void UndoneIndex::Rebuild(const std::vector<HelperClass::Chalenge>& list, DoneList& done, int category) {
  valid_ = true;
  data_ = list.data();
  size_ = list.size();
  category_ = category;
  next_.resize(size_ + 1);
  positions_.clear();
  for (std::size_t p = 0; p < size_; ++p) {
    const std::int32_t id = list[p].id;
    // An id of -1 is never closed and gets no entry in positions_.
    const bool closed = id != -1 && done.Contains(category, id);
    next_[p] = closed ? static_cast<int>(p + 1) : static_cast<int>(p);
    if (!closed && id != -1) positions_[id].push_back(static_cast<int>(p));
  }
  next_[size_] = static_cast<int>(size_);
}

int UndoneIndex::Find(int p) {
  while (next_[static_cast<std::size_t>(p)] != p) {
    int up = next_[static_cast<std::size_t>(p)];
    // With positions 0 and 1 closed, Find(0) relinks 0 straight to 2, shortening the next search.
    next_[static_cast<std::size_t>(p)] = next_[static_cast<std::size_t>(up)];
    p = up;
  }
  return p;
}

int UndoneIndex::NextUndone(const std::vector<HelperClass::Chalenge>& list, int from, DoneList& done, int category) {
  // A list replaced from outside shows up as a new buffer or size.
  if (!valid_ || list.data() != data_ || list.size() != size_ || category != category_) Rebuild(list, done, category);
  if (from < 0) from = 0;
  if (static_cast<std::size_t>(from) >= size_) return static_cast<int>(size_);
  return Find(from);
}

void UndoneIndex::MarkDone(std::int32_t id) {
  // Nothing is lost by returning, as the next rebuild reads the done list itself.
  if (!valid_) return;
  auto it = positions_.find(id);
  if (it == positions_.end()) return;
  for (int p : it->second) next_[static_cast<std::size_t>(p)] = p + 1;
  positions_.erase(it);
}
