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

std::string_view extent(std::span<const File> files) {
  if (files.empty()) return {};
  const char* first = files.front().content.data();
  const auto& last = files.back().content;
  return {first, static_cast<std::size_t>(last.data() + last.size() - first)};
}

}  // namespace reva::embedded
