#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "base/guarded.hpp"

namespace reva::db {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};

/// What a stored text reads as, remembered by its bytes, one memory for each type and reading.
/// For the documents that every view of the classroom reads for each class, where parsing them
/// each time would be much of its cost. Nothing remembered can be out of date, as a changed text
/// is another key, and the memory grows only with texts that differ. A text that cannot be read
/// throws as it would, and is not remembered.
template <class T, class Read>
T remembered(std::string_view stored, Read read) {
  static Guarded<std::unordered_map<std::string, T, TextHash, std::equal_to<>>> memory;
  const auto known = memory.lock();
  auto entry = known->find(stored);
  if (entry == known->end()) entry = known->emplace(stored, read(stored)).first;
  return entry->second;
}

}  // namespace reva::db
