// The in-memory key-value store.
#include "engine/store.h"

namespace engine {

// Typed reads over one map of variants. Each getter looks the key up once and returns the caller's
// default when the key is absent or holds another alternative, so std::get is reached only with
// the matching type and cannot throw.
int MemoryStore::GetInt(const std::string& key, int defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end() || !std::holds_alternative<int>(it->second)) return defaultValue;
  return std::get<int>(it->second);
}

float MemoryStore::GetFloat(const std::string& key, float defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end() || !std::holds_alternative<float>(it->second)) return defaultValue;
  return std::get<float>(it->second);
}

std::string MemoryStore::GetString(const std::string& key, const std::string& defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end() || !std::holds_alternative<std::string>(it->second)) return defaultValue;
  return std::get<std::string>(it->second);
}

}  // namespace engine
