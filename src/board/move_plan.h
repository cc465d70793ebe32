// The move plan of a compression: for each element's cell its planned unit shift and the depth at
// which the move was planned, kept in insertion order.
#pragma once
#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

#include "board/cell_transform.h"

class OffsetInfo {
 public:
  // The shift to add to the element's cell; (0,0) means the element stays.
  CellTransform Transform;
  // Smaller numbers were planned closer to the origin of the movement and win.
  int Priority = 0;

  OffsetInfo() = default;
  explicit OffsetInfo(CellTransform transform, int priority = 0) : Transform(transform), Priority(priority) {}
  static OffsetInfo Zero() { return OffsetInfo(); }

  bool operator==(const OffsetInfo&) const = default;
};

// An insertion-ordered map from an element's current cell to its OffsetInfo. Replacing the value
// of a key keeps the key's position, which the search's tie-breaking depends on.
class MovePlan {
 public:
  using Entry = std::pair<CellTransform, OffsetInfo>;
  using const_iterator = std::vector<Entry>::const_iterator;

  // Replaces the value of an existing key in place, otherwise appends.
  void InsertOrReplace(CellTransform key, OffsetInfo value);
  OffsetInfo GetOrDefault(CellTransform key, OffsetInfo fallback) const;
  const OffsetInfo* Find(CellTransform key) const;
  bool Contains(CellTransform key) const { return index_.count(key) != 0; }
  // Removes a key; the others keep their order. False when it was absent.
  bool Remove(CellTransform key);
  // The value of a present key; std::out_of_range otherwise.
  const OffsetInfo& at(CellTransform key) const;
  // Where the element of a planned cell goes.
  CellTransform Destination(CellTransform key) const { return key + at(key).Transform; }

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear() {
    entries_.clear();
    index_.clear();
  }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  const std::vector<Entry>& Entries() const { return entries_; }

  // Same keys with the same values in the same order.
  bool operator==(const MovePlan& o) const { return entries_ == o.entries_; }

 private:
  std::vector<Entry> entries_;
  std::unordered_map<CellTransform, size_t> index_;
};
