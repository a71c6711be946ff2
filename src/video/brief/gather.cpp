// Everything a brief is built from, read once for the lesson: the database, the runner's
// eligibility, the voices, the video tools and the desk's own state.

#include "video/brief/brief.hpp"

namespace reva::video::brief {
namespace {

std::int64_t local_offset(Instant now) { return time::Zone::system().offset(now).count(); }

}  // namespace

Gathered gather(Sources sources, std::string_view session_id, const std::stop_token& stop) {
  // Asked before the database is locked, so the lock isn't held while the voices are looked up.
  auto audio = audio::status(sources.data_dir, stop);
  // One instant serves the whole brief: the class list here and the local offset in `facts_of`.
  const auto now = time::now();
  // An optional, so the value can be built inside the locked block and filled in further once the
  // lock is gone.
  std::optional<Gathered> gathered;
  {
    auto db = sources.db.lock();
    auto loaded = lesson::load(*db, session_id);
    auto settings = settings::read(*db);
    auto spend = month_spend(*db);
    // Needs the runner from the settings, so it must come after they are read and before they are
    // moved into the result.
    auto plan_use = last_plan_use(*db, settings.runner);
    auto classes = classes_ahead(*db, sources.today, now);
    gathered.emplace(Gathered{.plan_use = std::move(plan_use),
                              .spend = std::move(spend),
                              .lesson = std::move(loaded),
                              .settings = std::move(settings),
                              .audio = std::move(audio),
                              .classes = std::move(classes),
                              .now = now});
  }
  // The brief is of a video with this runner, which so is asked about.
  const auto rows = sources.eligibility.get(sources.runner, false, {gathered->settings.runner});
  // The answer may hold rows for other runners, so the one for the saved runner is picked out.
  // Without such a row, `eligibility` stays as it was built.
  const auto own = std::ranges::find(rows, gathered->settings.runner,
                                     &agents::eligibility::VideoEligibility::runner);
  if (own != rows.end()) gathered->eligibility = *own;
  auto tools = frames::take_tools(sources.studio);
  if (auto* missing = std::get_if<std::string>(&tools))
    gathered->tools_missing = std::move(*missing);
  // Asked even when the tools are missing, so the brief can know of both gaps at once.
  auto kit = sources.studio.kit();
  if (auto* missing = std::get_if<std::string>(&kit)) gathered->kit_missing = std::move(*missing);
  gathered->locked = sources.kiosk_engaged;
  // The gate is only tested: what `try_enter` hands back is dropped at the end of this line, so
  // gathering a brief doesn't keep a lesson from being prepared. It isn't tried at all when
  // `preparing_ahead` is already set.
  gathered->preparing = sources.preparing_ahead || !sources.prep_gate.try_enter();
  if (const auto stage = sources.registry.running()) gathered->running = stage->stage;
  return std::move(*gathered);
}

Facts facts_of(const Gathered& gathered) { return {gathered, local_offset(gathered.now)}; }

Brief for_session(Sources sources, std::string_view session_id, const Choices& choices,
                  const std::stop_token& stop) {
  // Held in a named local, so it outlives the facts that `build` works from.
  const auto gathered = gather(std::move(sources), session_id, stop);
  return build(choices, facts_of(gathered));
}

}  // namespace reva::video::brief
