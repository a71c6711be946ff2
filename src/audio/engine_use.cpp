/*
 * Keeps voicing and removal of the same engine folders apart within this process. `Voicing` and
 * `Removal` each register their folders in one shared table when made and take them out when
 * dropped, and each refuses to start while the other holds one of them. Check and entry happen
 * under one lock, so neither can slip in between.
 */
#include "audio/engine_use.hpp"

#include <map>
#include <mutex>
#include <set>

#include "audio/catalog.hpp"
#include "audio/discovery.hpp"
#include "audio/render.hpp"
#include "base/error.hpp"

namespace reva::audio {
namespace {

struct Uses {
  std::mutex mutex;
  std::map<fs::path, int> voicing;
  std::set<fs::path> removing;
};

Uses& uses() {
  static Uses held;
  return held;
}

std::vector<fs::path> folders_of(const fs::path& data_dir, std::string_view engine) {
  std::vector<fs::path> folders;
  for (const auto name : engine_folders(engine)) folders.push_back(environment(data_dir, name));
  return folders;
}

std::string label_of(std::string_view engine) {
  for (const auto& known : engines()) {
    if (known.id == engine) return std::string{known.label};
  }
  return std::string{engine};
}

}  // namespace

// Kokoro and VibeVoice share "mlx", so voicing with one also blocks the removal of the other.
std::vector<std::string_view> engine_folders(std::string_view engine) {
  if (engine == "piper") return {"piper"};
  if (engine == "kokoro") return {"kokoro", "mlx"};
  if (engine == "vibevoice") return {"mlx", "vibevoice"};
  return {};
}

Voicing::Voicing(const fs::path& data_dir, std::string_view engine)
    : folders_(folders_of(data_dir, engine)) {
  auto& all = uses();
  const std::scoped_lock held{all.mutex};
  // All folders are checked before any is counted: a constructor that throws gets no destructor
  // call, so a count made earlier would stay for good.
  for (const auto& folder : folders_) {
    if (all.removing.contains(folder)) {
      throw RenderError(label_of(engine) + " is being removed, so nothing is voiced with it.");
    }
  }
  for (const auto& folder : folders_) ++all.voicing[folder];
}

Voicing::~Voicing() {
  auto& all = uses();
  const std::scoped_lock held{all.mutex};
  for (const auto& folder : folders_) {
    // The entry goes at zero because `Removal` asks only whether the folder is present, not for
    // its count.
    if (--all.voicing[folder] == 0) all.voicing.erase(folder);
  }
}

Removal::Removal(const fs::path& data_dir, std::string_view engine)
    : folders_(folders_of(data_dir, engine)) {
  auto& all = uses();
  const std::scoped_lock held{all.mutex};
  for (const auto& folder : folders_) {
    if (all.voicing.contains(folder)) {
      throw Refusal(
          "{} can't be removed now: a lesson or a video is being voiced with it. Remove it once "
          "that voicing has finished.",
          label_of(engine));
    }
  }
  all.removing.insert(folders_.begin(), folders_.end());
}

Removal::~Removal() {
  auto& all = uses();
  const std::scoped_lock held{all.mutex};
  for (const auto& folder : folders_) all.removing.erase(folder);
}

}  // namespace reva::audio
