// The insertion-ordered move plan.
#include "board/move_plan.h"

#include <stdexcept>

// Keeps the plan in two structures: entries_ holds the pairs in insertion order, and index_ maps
// each key to its position there. Every change must leave both in step.
void MovePlan::InsertOrReplace(CellTransform key, OffsetInfo value) {
  auto [it, inserted] = index_.try_emplace(key, entries_.size());
  if (inserted)
    entries_.emplace_back(key, value);
  else
    entries_[it->second].second = value;
}

OffsetInfo MovePlan::GetOrDefault(CellTransform key, OffsetInfo fallback) const {
  const OffsetInfo* v = Find(key);
  return v ? *v : fallback;
}

// The pointer leads into entries_, so a later insert or removal can invalidate it.
const OffsetInfo* MovePlan::Find(CellTransform key) const {
  auto it = index_.find(key);
  return it == index_.end() ? nullptr : &entries_[it->second].second;
}

bool MovePlan::Remove(CellTransform key) {
  auto it = index_.find(key);
  if (it == index_.end()) return false;
  const size_t pos = it->second;
  index_.erase(it);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(pos));
  // Later entries moved down one place: removing position 1 of 4 turns 2 and 3 into 1 and 2.
  for (size_t i = pos; i < entries_.size(); ++i) index_[entries_[i].first] = i;
  return true;
}

const OffsetInfo& MovePlan::at(CellTransform key) const {
  const OffsetInfo* v = Find(key);
  if (!v) throw std::out_of_range("cell " + key.ToString() + " is not in the move plan");
  return *v;
}
