/*
 * Throws a claim's stored sentence; without one, the call passes.
 */
#include "commands/claim.hpp"

#include "base/error.hpp"

namespace reva::commands {

void Claim::require() const {
  if (refusal_) throw Refusal(*refusal_);
}

}  // namespace reva::commands
