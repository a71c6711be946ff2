#include "base/enums.hpp"

#include "base/unicode.hpp"

namespace reva::enums {

std::string spell(std::string_view enumerator, Spelling spelling) {
  if (spelling == Spelling::Verbatim) return std::string{enumerator};
  std::string name;
  for (const char letter : enumerator) {
    if (ascii::is_upper(letter) && !name.empty()) name += spelling == Spelling::Kebab ? '-' : '_';
    name += ascii::lower(letter);
  }
  return name;
}

}  // namespace reva::enums
