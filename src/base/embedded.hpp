#pragma once

#include <span>
#include <string_view>

/// Prompts, migrations and teaching content: files of the repository, built into the program.
namespace reva::embedded {

struct File {
  std::string_view path;
  std::string_view content;
};

/// Every file, ordered by path. Written by cmake/Embed.cmake.
std::span<const File> content_files();

/// The file at a path such as "seed/concepts.json". A missing one is a programming error.
std::string_view file(std::string_view path);

/// From the first byte of these files to the last: they lie one after another in the program.
std::string_view extent(std::span<const File> files);

}  // namespace reva::embedded
