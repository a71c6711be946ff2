#include "support/leaks.hpp"

#include "base/files.hpp"
#include "support/desk.hpp"

namespace reva::test {

std::vector<std::string> places_holding(const Places& places, std::string_view secret) {
  std::vector<std::string> holding;
  for (const auto& [where, text] : places) {
    if (text.contains(secret)) holding.push_back(where);
  }
  return holding;
}

std::string database_bytes() {
  std::string bytes;
  for (const auto* suffix : {"", "-wal"}) {
    const auto file = Desk::database_file().concat(suffix);
    if (fs::exists(file)) bytes += files::read(file);
  }
  return bytes;
}

}  // namespace reva::test
