// The desktop program as it ships, except that its update key and its clock come from the test, and
// that each of its pages runs the scripts that the test hands out (see window_desk.hpp).

#include "app/run.hpp"
#include "base/env.hpp"
#include "base/text.hpp"
#include "support/skipping_clock.hpp"

namespace {

constexpr auto probe = R"js(
(async () => {
  const post = (path, body) => fetch(`{{origin}}/${path}`, { method: 'POST', body });
  const AsyncFunction = (async () => {}).constructor;
  const run = async (script) => ({ ok: (await new AsyncFunction(script)()) ?? null });
  while (window.desk) {
    const script = await post('next', desk.label).then((reply) => reply.text(), () => '');
    if (!script) continue;
    // Until the test hears that a page has it, it offers the script again.
    await post('taken', desk.label).catch(() => {});
    const outcome = await run(script).catch((error) => ({ error: `${error}` }));
    await post('result', JSON.stringify(outcome));
  }
})();
)js";

}  // namespace

int main(int argc, char** argv) {
  using namespace reva;
  const auto origin = env::get("VELLACORD_PROBE_ORIGIN").value();
  const test::SkippingClock clock;
  return app::run({argv, argv + argc}, {.update_key = env::get("VELLACORD_UPDATE_KEY").value_or(""),
                                        .page_script = text::fill(probe, {{"origin", origin}}),
                                        .page_script_origin = origin,
                                        .clock = clock});
}
