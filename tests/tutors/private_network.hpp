#pragma once

#include <optional>
#include <string>

namespace reva::test {

/// Moves this process into a network of its own, which has only the loopback interface, and
/// brings that up, so that nothing it starts can reach beyond the machine. Root may do this; anyone
/// else through a user namespace, while the process has one thread. Gives why it could not.
std::optional<std::string> enter_private_network();

/// Whether the process sees no network interface but loopback.
bool sees_only_loopback();

}  // namespace reva::test
