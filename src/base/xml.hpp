#pragma once

#include <string>
#include <utility>

#include "base/text.hpp"

namespace reva::xml {

/// The text as it is written inside an element or an attribute.
inline std::string escape(std::string text) {
  for (const auto& [plain, escaped] :
       {std::pair{"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}, {"\"", "&quot;"}, {"'", "&apos;"}}) {
    text = text::replace_all(text, plain, escaped);
  }
  return text;
}

}  // namespace reva::xml
