#include "commands/export_folders.hpp"

#include "base/error.hpp"
#include "base/product.hpp"
#include "base/text.hpp"
#include "platform/folders.hpp"

namespace reva::commands::portability {

fs::path export_directory(const fs::path& data_dir) {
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

namespace {

/// Without the spaces and dots at either end: a leading dot hides a folder, and dots between
/// spaces make a name no one could tell apart.
std::string_view without_dots_at_the_ends(std::string_view name) {
  for (std::string_view before; before != name;) {
    before = name;
    name = text::trim(name);
    while (name.starts_with('.')) name.remove_prefix(1);
    while (name.ends_with('.')) name.remove_suffix(1);
  }
  return name;
}

}  // namespace

std::string class_folder(std::string_view display_name) {
  std::string replaced;
  for (std::size_t at = 0; at < display_name.size();) {
    const char32_t character = unicode::next(display_name, at);
    const bool forbidden =
        std::u32string_view{U"\"*/:<>?\\|"}.contains(character) || unicode::is_control(character);
    unicode::append(replaced, forbidden ? U'-' : character);
  }
  // A name is cut well below what a file system takes, so that the file names in it fit too.
  constexpr std::size_t longest_name_bytes = 120;
  std::string_view name = without_dots_at_the_ends(text::first_bytes(replaced, longest_name_bytes));
  return name.empty() ? "Other" : std::string{name};
}

fs::path lesson_directory(const AppState& state, std::string_view display_name) {
  return export_directory(state) / "lessons" / class_folder(display_name);
}

fs::path made_export(const AppState& state, const fs::path& path) {
  std::error_code failure;
  const auto file = fs::weakly_canonical(path, failure);
  const bool is_file = path.is_absolute() && !failure && fs::is_regular_file(file, failure);
  for (const auto& folder : {export_directory(state), state.data_dir / "exports"}) {
    const auto root = fs::weakly_canonical(folder, failure);
    if (is_file && !failure && platform::is_within(root, file)) return file;
  }
  throw Refusal("That is not a file this desk exported, or it is gone.");
}

}  // namespace reva::commands::portability
