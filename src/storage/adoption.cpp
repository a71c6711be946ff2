#include "storage/adoption.hpp"

#include <algorithm>

#include "storage/copy.hpp"

namespace reva::storage::adoption {
namespace {

constexpr std::string_view earlier_file = "tambrel.db";
constexpr std::string_view earlier_folder = "com.halvenmoor.tambrel";

bool has_content(const fs::path& file) {
  std::error_code failure;
  const auto size = fs::file_size(file, failure);
  return !failure && size > 0;
}

/// Certainly absent: a file that merely cannot be examined must not be replaced.
bool is_absent(const fs::path& file) {
  std::error_code ignored;
  return fs::symlink_status(file, ignored).type() == fs::file_type::not_found;
}

}  // namespace

std::vector<fs::path> previous_locations(const fs::path& data_folder) {
  std::vector locations{data_folder / earlier_file};
  if (data_folder.has_relative_path()) {
    locations.push_back(data_folder.parent_path() / earlier_folder / earlier_file);
  }
  return locations;
}

std::optional<fs::path> adopt(const fs::path& data_folder, const fs::path& database) {
  if (!is_absent(database)) return std::nullopt;
  const auto locations = previous_locations(data_folder);
  const auto earlier = std::ranges::find_if(locations, has_content);
  if (earlier == locations.end()) return std::nullopt;

  db::on_disk([&] { files::make_folders(database.parent_path()); });
  const fs::path partial = database.native() + ".partial";
  discard_database(partial);
  // The journal of a database that was deleted would be played back into the copy.
  discard_database(database);

  PartialCopy copy{partial};
  copy.fill_from(*earlier);
  copy.publish_as(database);
  return *earlier;
}

}  // namespace reva::storage::adoption
