// The name a player shows on the boards: 3 to 16 characters of letters, digits, space, '_', '-'
// and '.', not starting or ending with a space. Kept to ASCII so every font and board draws it.
#pragma once
#include <string_view>

namespace server {

inline constexpr size_t MinNameLength = 3;
inline constexpr size_t MaxNameLength = 16;

// Empty when `name` may be shown, else why not.
inline const char* PlayerNameProblem(std::string_view name) {
  if (name.size() < MinNameLength) return "the name is shorter than 3 characters";
  if (name.size() > MaxNameLength) return "the name is longer than 16 characters";
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                    c == '_' || c == '-' || c == '.';
    if (!ok) return "the name may hold only letters, digits, spaces and _ - .";
  }
  if (name.front() == ' ' || name.back() == ' ') return "the name may not start or end with a space";
  return "";
}

}  // namespace server
