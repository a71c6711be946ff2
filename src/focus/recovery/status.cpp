/*
 * Puts into words how the learner can leave through the recovery console, for whichever system the
 * program runs on. `status` gathers the shortcut's wording, the ladder and the valve's limits into
 * one record, and the caller supplies whether the shortcut was granted.
 */
#include "focus/recovery/status.hpp"

#include "platform/host.hpp"

namespace reva::recovery {

// These texts are written by hand, so a change to `shortcut` must be repeated in both branches. A
// key's name stays empty where its glyph is already readable.
Combination combination() {
  if (platform::is_macos) {
    return {"macOS",
            "Control + Option + Shift + U",
            {{"⌃", "control"}, {"⌥", "option"}, {"⇧", "shift"}, {"U", ""}},
            "Registered with macOS as a system hot key. It works on every Space and over "
            "full-screen apps, and needs no permission."};
  }
  return {"Linux",
          "Ctrl + Alt + Shift + U",
          {{"Ctrl", ""}, {"Alt", ""}, {"Shift", ""}, {"U", ""}},
          "Registered with X11 as a system hot key. It works on every workspace and over "
          "full-screen apps, and needs no permission. Under Wayland, give the desk the focus "
          "first."};
}

std::vector<Rung> ladder() {
  return {{"unlock", "Explains what will happen and issues a six-character challenge code."},
          {"confirm <code>", "Type the code back. It proves a person is at the keyboard."},
          {"phrase <your escape phrase>", "The break-glass phrase you set during setup."},
          {"release",
           "Pauses the session with its work intact, breaks the streak, and frees the machine."}};
}

// The fields are filled by position and must keep the order of `Status`.
Status status(bool registered) {
  return {combination(), registered, valve_presses, valve_time.count(), ladder()};
}

}  // namespace reva::recovery
