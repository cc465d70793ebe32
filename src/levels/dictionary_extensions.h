// Two map operations the board searches lean on: set-or-add, and read with a default.
#pragma once
#include <utility>

struct DictionaryExtensions {
  // Works for any map with find/emplace, the insertion-ordered ones of the board included.
  template <class Map, class Key, class Value>
  static void AddOrUpdate(Map& dict, const Key& key, Value&& value) {
    auto it = dict.find(key);
    if (it != dict.end())
      it->second = std::forward<Value>(value);
    else
      dict.emplace(key, std::forward<Value>(value));
  }

  template <class Map, class Key>
  static typename Map::mapped_type TryGet(const Map& dict, const Key& key, const typename Map::mapped_type& def) {
    auto it = dict.find(key);
    return it != dict.end() ? it->second : def;
  }
};
