#pragma once

#include "portability/preview.hpp"

namespace reva::commands {

/// The desk's own reader of each setting that steers it, which the import sheet shows each value
/// with: the same functions that the desk reads those settings with everywhere else.
const domain::portability::SettingReaders& setting_readers();

}  // namespace reva::commands
