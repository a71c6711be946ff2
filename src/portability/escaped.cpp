/*
 * Goes through the text byte by byte, leaving multi-byte UTF-8 sequences whole.
 */
#include "portability/escaped.hpp"

#include <fmt/format.h>

namespace reva::domain::portability {

std::string escaped(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char byte : text) {
    // Where char is signed, bytes from 0x80 up would otherwise compare below 0x20.
    const auto code = static_cast<unsigned char>(byte);
    if (code < 0x20 || code == 0x7f) {
      shown += fmt::format("\\u{:04x}", code);
    } else {
      shown += byte;
    }
  }
  return shown;
}

}  // namespace reva::domain::portability
