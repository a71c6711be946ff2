/*
 * Finds windows by label and tests for focus, going through the list that a subclass gives.
 */
#include "platform/desktop.hpp"

#include <algorithm>

namespace reva::platform {

void Desktop::with_window(std::string_view label, std::function<void(Window&)> work) {
  // Copies the label, whose text may be gone when the work runs.
  post([this, label = std::string{label}, work = std::move(work)] {
    if (Window* found = window(label)) work(*found);
  });
}

Window* Desktop::window(std::string_view label) {
  for (Window* open : windows()) {
    if (open->label() == label) return open;
  }
  return nullptr;
}

bool Desktop::is_frontmost() { return std::ranges::any_of(windows(), &Window::has_focus); }

}  // namespace reva::platform
