#pragma once

#include <string>

#include "base/guarded.hpp"
#include "support/loopback.hpp"

namespace reva::test {

/// An update server with a new key of its own. Desks started afterwards trust it.
class Publisher {
 public:
  Publisher();

  /// Signs and offers a program, through tools/release.
  void publish(const std::string& version, const std::string& program);

  /// What is served, for a test to tamper with. An empty manifest is not found.
  Guarded<std::string> manifest;
  Guarded<std::string> download;

 private:
  Loopback server_;
};

}  // namespace reva::test
