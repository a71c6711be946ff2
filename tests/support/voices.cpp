/*
 * Provides a `piper` script and voice files for it, so that speech can be tested without a real
 * model.
 */
#include "support/voices.hpp"

#include <fmt/core.h>

#include "support/sandbox.hpp"

namespace reva::test {

// The model is noted before the wait, so a test can see a held call. The final `exec` leaves the
// text on standard input to espeak-ng.
fs::path install_piper() {
  return install_script("piper", R"(
    [ "$1" = --help ] && { echo "usage: piper [-h] -m MODEL [--model MODEL] -f OUTPUT_FILE"; exit 0; }
    while [ $# -gt 0 ]; do
      case "$1" in -m) model=$2; shift ;; -f) out=$2; shift ;; esac
      shift
    done
    echo "$model" >>"$HOME/piper-calls"
    while [ -e "$HOME/piper-hold" ]; do sleep 0.05; done
    case "$model" in *joe*|*male*) voice=en-us+m3 ;; *) voice=en-us+f3 ;; esac
    exec /usr/bin/espeak-ng -v "$voice" -w "$out" --stdin)");
}

void place_piper_voice(const fs::path& folder, std::string_view id) {
  files::make_folders(folder);
  files::write_whole(folder / fmt::format("{}.onnx", id), "model");
  files::write_whole(folder / fmt::format("{}.onnx.json", id), "{}");
}

}  // namespace reva::test
