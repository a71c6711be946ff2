#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include <sys/types.h>

/// Each program that the desk starts carries a mark in its environment, which its own children
/// inherit however they regroup. This finds them by it.
namespace reva::process {

/// The variable that holds the mark.
inline constexpr std::string_view mark_variable = "VELLACORD_DESK";
/// The variable that marks what one child started, however it regrouped: the desk's identity and
/// the child's group.
inline constexpr std::string_view child_mark_variable = "VELLACORD_CHILD";

using MarkFound = void (*)(void* context, pid_t pid, std::string_view rest);

/// Calls `found` for each other process whose environment, as it was started, holds an entry that
/// begins with `entry_start`, with the rest of that entry. `buffer` holds one environment at a
/// time; what lies beyond it is not read. Safe in a forked child, as it allocates nothing.
void for_each_marked(std::string_view entry_start, std::span<char> buffer, MarkFound found,
                     void* context);

template <typename Found>
void for_each_marked(std::string_view entry_start, std::span<char> buffer, Found&& found) {
  for_each_marked(
      entry_start, buffer,
      [](void* context, pid_t pid, std::string_view rest) {
        (*static_cast<std::remove_reference_t<Found>*>(context))(pid, rest);
      },
      &found);
}

}  // namespace reva::process
