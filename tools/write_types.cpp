// Writes the interface's TypeScript types to the file named on the command line.

#include <cstdio>

#include <fmt/core.h>

#include "base/files.hpp"
#include "commands/areas.hpp"

int main(int argc, char** argv) {
  using namespace reva;
  if (argc != 2) {
    fmt::print(stderr, "usage: vellacord-types FILE\n");
    return 2;
  }
  const fs::path file = fs::absolute(argv[1]);
  const std::string types = commands::all_commands().typescript();
  // An untouched file spares the interface a rebuild.
  if (files::try_read(file) == types) return 0;
  files::make_folders(file.parent_path());
  files::write_whole(file, types);
}
