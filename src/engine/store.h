// The persistent key-value store: integers, floats and strings with defaults. Callers follow every
// write with Save(); the SQLite backend makes each write durable on its own as well.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>

namespace engine {

class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;
  virtual int GetInt(const std::string& key, int defaultValue = 0) const = 0;
  virtual float GetFloat(const std::string& key, float defaultValue = 0.0f) const = 0;
  virtual std::string GetString(const std::string& key, const std::string& defaultValue = "") const = 0;
  virtual void SetInt(const std::string& key, int value) = 0;
  virtual void SetFloat(const std::string& key, float value) = 0;
  virtual void SetString(const std::string& key, const std::string& value) = 0;
  virtual bool HasKey(const std::string& key) const = 0;
  virtual void DeleteKey(const std::string& key) = 0;
  virtual void DeleteAll() = 0;
  virtual void Save() = 0;
  // True when another running copy of the game uses the same saves.
  virtual bool sharedWithAnotherCopy() const { return false; }

  // Reads `key` as it is stored now (another copy of the game may have written it since this one
  // read it), stores `merge` of it and returns what was stored: a read and a write as one step,
  // so that two copies on the same saves both keep what they add.
  virtual std::string UpdateString(const std::string& key, const std::function<std::string(const std::string&)>& merge) {
    std::string next = merge(GetString(key));
    SetString(key, next);
    Save();
    return next;
  }
  virtual int UpdateInt(const std::string& key, int defaultValue, const std::function<int(int)>& merge) {
    const int next = merge(GetInt(key, defaultValue));
    SetInt(key, next);
    Save();
    return next;
  }
};

using StoreValue = std::variant<int, float, std::string>;

// Keeps values in memory: the store of tests and of headless runs that must not touch disk.
// A value read as another type than it was written reads as the default, as in the SQLite store.
class MemoryStore : public KeyValueStore {
 public:
  int GetInt(const std::string& key, int defaultValue = 0) const override;
  float GetFloat(const std::string& key, float defaultValue = 0.0f) const override;
  std::string GetString(const std::string& key, const std::string& defaultValue = "") const override;
  void SetInt(const std::string& key, int value) override { values_[key] = value; }
  void SetFloat(const std::string& key, float value) override { values_[key] = value; }
  void SetString(const std::string& key, const std::string& value) override { values_[key] = value; }
  bool HasKey(const std::string& key) const override { return values_.count(key) > 0; }
  void DeleteKey(const std::string& key) override { values_.erase(key); }
  void DeleteAll() override { values_.clear(); }
  void Save() override { ++saves; }
  int saves = 0;

 private:
  std::map<std::string, StoreValue> values_;
};

}  // namespace engine
