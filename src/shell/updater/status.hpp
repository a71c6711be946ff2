#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/guarded.hpp"
#include "base/json/record.hpp"
#include "base/product.hpp"
#include "shell/updater/release.hpp"

namespace reva::updater {

struct UpdateInfo {
  std::string version;
  std::string current;
  std::optional<std::string> notes;
  std::optional<std::string> date;
};
BOOST_DESCRIBE_STRUCT(UpdateInfo, (), (version, current, notes, date))

struct UpdateStatus {
  std::string current{product::version};
  /// What the last successful check found.
  std::optional<UpdateInfo> available;
  std::optional<std::string> checked_at;
  /// Why the last check failed.
  std::optional<std::string> error;
  bool installing = false;
  /// False for a build without an update address, which never looks for a newer version.
  bool updates_itself = false;
};
BOOST_DESCRIBE_STRUCT(UpdateStatus, (),
                      (current, available, checked_at, error, installing, updates_itself))

struct Updates {
  /// Set at start-up, before any task reads it.
  Source source;
  Guarded<UpdateStatus> status;
};

}  // namespace reva::updater
