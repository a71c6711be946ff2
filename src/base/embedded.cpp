#include "base/embedded.hpp"

#include <stdexcept>

#include <fmt/core.h>

#include "base/lists.hpp"

namespace reva::embedded {

std::string_view file(std::string_view path) {
  const auto files = content_files();
  if (const auto* found = lists::find(files, path, &File::path)) return found->content;
  throw std::logic_error(fmt::format("{} is not built into this program", path));
}

}  // namespace reva::embedded
