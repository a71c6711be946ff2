/*
 * Checks the keyring for a DeepSeek key and announces a refresh only if the answer differs from
 * the stored one.
 */
#include "shell/deepseek_key.hpp"

#include "platform/keychain.hpp"
#include "shell/notices.hpp"

namespace reva::shell {

void look_up_deepseek_key(AppState& state) {
  const bool stored = keychain::get_secret("deepseek").has_value();
  if (state.deepseek_key_stored.exchange(stored) != stored) announce_refresh(state);
}

}  // namespace reva::shell
