// The JSON form of stored arrays: {"Items":[...]} with the elements' members in declared order.
#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Assets::Scripts {

// A stored text that is not JSON, or not the wrapper of an array of the expected records.
class JsonFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Element types provide to_json/from_json for nlohmann::ordered_json, which keeps member order.
class JsonHelper {
 public:
  // Empty text, or the JSON null: an empty array. A wrapper without "Items" (or with a null one):
  // no array at all. Anything else that is not a wrapper of T records throws JsonFormatError.
  template <class T>
  static std::optional<std::vector<T>> FromJson(std::string_view json) {
    if (json.empty()) return std::vector<T>{};
    nlohmann::ordered_json doc;
    try {
      doc = nlohmann::ordered_json::parse(json.begin(), json.end());
    } catch (const nlohmann::json::exception& e) {
      throw JsonFormatError(std::string("not valid JSON: ") + e.what());
    }
    if (doc.is_null()) return std::vector<T>{};
    if (!doc.is_object()) throw JsonFormatError("not a JSON object with an \"Items\" array");
    const auto items = doc.find("Items");
    if (items == doc.end() || items->is_null()) return std::nullopt;
    if (!items->is_array()) throw JsonFormatError("\"Items\" is not an array");
    std::vector<T> result;
    result.reserve(items->size());
    try {
      for (const auto& item : *items) result.push_back(item.template get<T>());
    } catch (const nlohmann::json::exception& e) {
      throw JsonFormatError(std::string("an entry of \"Items\" has the wrong shape: ") + e.what());
    }
    return result;
  }

  template <class T>
  static std::string ToJson(const std::vector<T>& array, bool prettyPrint = false) {
    nlohmann::ordered_json wrapper;
    wrapper["Items"] = nlohmann::ordered_json::array();
    for (const T& item : array) wrapper["Items"].push_back(nlohmann::ordered_json(item));
    return prettyPrint ? wrapper.dump(4) : wrapper.dump();
  }
};

}  // namespace Assets::Scripts
