#pragma once

#include <map>
#include <string>
#include <string_view>

namespace reva::desktop {

/// Where the desk's own pages come from. No other address is shown or listened to.
inline constexpr std::string_view page_scheme = "desk";
inline constexpr std::string_view page_origin = "desk://localhost";

bool is_own_page(std::string_view url);

/// By the ending of a file's name.
std::string_view media_type(std::string_view name);

struct Asset {
  std::string content;
  std::string_view type;
};

/// The interface's files, as ui/scripts/pack.ts packed them.
class Assets {
 public:
  /// The pack must outlive this. Each page is given the content policy, unless it is empty.
  explicit Assets(std::string_view pack, std::string policy = {});

  /// The file at the address's path, else that page, else the start page, whose router knows more.
  Asset find(std::string_view url) const;
  /// Gives the pack's pages back to the system, which reads them again when a file is asked for.
  /// The pack must be a file built into the program.
  void release_memory() const;

 private:
  std::string_view pack_;
  std::map<std::string_view, std::string_view> compressed_;
  std::string policy_;
};

}  // namespace reva::desktop
