/*
 * Chooses the folders that exports go to and checks that a path handed back lies in one of them.
 */
#include "commands/export_folders.hpp"

#include "base/error.hpp"
#include "base/product.hpp"
#include "base/text.hpp"
#include "platform/folders.hpp"

namespace reva::commands::portability {

fs::path export_directory(const fs::path& data_dir) {
  // A missing documents folder and an OsError both end at the last return, whose folder is not
  // made here.
  if (const auto documents = platform::documents_folder()) {
    const auto folder = *documents / product::name;
    try {
      files::make_private_folder(folder);
      return folder;
    } catch (const OsError&) {
    }
  }
  return data_dir / "exports";
}

fs::path export_directory(const AppState& state) { return export_directory(state.data_dir); }

std::string class_folder(std::string_view display_name) {
  auto name = lesson_export::file_name(display_name);
  return name.empty() ? "Other" : name;
}

fs::path lesson_directory(const AppState& state, std::string_view display_name) {
  return export_directory(state) / "lessons" / class_folder(display_name);
}

fs::path made_export(const AppState& state, const fs::path& path) {
  std::error_code failure;
  const auto file = fs::weakly_canonical(path, failure);
  // A relative path is turned down, since its meaning would depend on the working directory.
  const bool is_file = path.is_absolute() && !failure && fs::is_regular_file(file, failure);
  // Both places are tried, because a file may have been exported while the documents folder could
  // not be used.
  for (const auto& folder : {export_directory(state), state.data_dir / "exports"}) {
    const auto root = fs::weakly_canonical(folder, failure);
    if (is_file && !failure && platform::is_within(root, file)) return file;
  }
  throw Refusal("That is not a file this desk exported, or it is gone.");
}

}  // namespace reva::commands::portability
