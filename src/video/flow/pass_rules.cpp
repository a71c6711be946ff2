/*
 * Holds rules around a model pass: the lesson's check text, the conditions for running the model,
 * and the sentence the learner reads when a revision ends without an answer. `model_ready` reports
 * by throwing `Refusal` at the first condition that fails, while `revision_words` always returns
 * text.
 */
#include <algorithm>

#include "base/error.hpp"
#include "video/brief/settings.hpp"
#include "video/flow/blockers.hpp"
#include "video/flow/stages.hpp"

namespace reva::video::flow {

lesson::CheckText knowledge_check(Desk& desk, const Row& row) {
  return video::lesson::load(*desk.db.lock(), row.session_id).check;
}

void model_ready(Ctx& ctx, const Row& row) {
  auto& desk = ctx.state;
  // The database lock ends with this statement, so the eligibility lookup below doesn't run under
  // it.
  const auto settings = settings::read(*desk.db.lock());
  if (settings.consent_version != 1u) {
    throw Refusal("The cost notice changed. Read it and tick its box before going on.");
  }
  const auto rows = desk.eligibility.get(desk.runner, false, {row.runner});
  const auto entry =
      std::ranges::find(rows, row.runner, &agents::eligibility::VideoEligibility::runner);
  // A runner that is absent from the list is refused like an ineligible one, but only a listed one
  // can bring its own reason.
  if (entry == rows.end() || !entry->eligible) {
    if (entry != rows.end() && entry->reason) throw Refusal(*entry->reason);
    throw Refusal(agents::label(row.runner) + " can't make videos now.");
  }
  if (auto missing = studio_missing(ctx.studio, row.tier)) throw Refusal(*missing);
}

// The halt is asked first, since it tells most directly how this run ended; the row's `stop_kind`
// decides only when the halt gives no wording. A gate halt without a detail also falls through to
// the row.
std::string revision_words(const Row& row, const Halt& halt) {
  constexpr std::string_view kept = "Your script and your marks are as they were.";
  const auto quit = "The desk quit before the revision answered. " + std::string(kept);
  const auto stopped = "You stopped the revision. " + std::string(kept);
  if (const auto* gate = halt.as<Halt::AtGate>(); gate && gate->detail) return *gate->detail;
  if (const auto* held = halt.as<Halt::HeldBack>()) {
    const auto reason = [&]() -> std::string_view {
      if (held->kind == "cap") return "this video's cap is reached";
      if (held->kind == "lock") return "the desk is locked for study";
      if (held->kind == "class") return "a class's lesson comes first";
      if (held->kind == "budget") return "this month's video budget is spent";
      if (held->kind == "overage") {
        return "your plan's limit is reached, and extra usage would carry it";
      }
      if (held->kind == "usage-limit") return "your plan's limit is reached";
      return "it was held back";
    }();
    return "The revision didn't run: " + std::string(reason) + ". " + std::string(kept) +
           " Ask for it again when it can run.";
  }
  if (const auto* stop = halt.as<Halt::Stopped>()) {
    return stop->kind == agents::StopKind::Quit ? quit : stopped;
  }
  if (const auto* failure = halt.as<Halt::Failure>()) {
    return "The revision didn't run. " + failure->message + " " + std::string(kept);
  }
  if (row.stop_kind == "quit") return quit;
  if (row.stop_kind == "learner") return stopped;
  auto sentence = "The revision stopped before it answered. " + row.stop_detail.value_or("") + " " +
                  std::string(kept);
  // An empty `stop_detail` leaves two spaces between the sentences. One space is erased at a time
  // until no pair is left, so longer runs shrink to one as well.
  for (auto at = sentence.find("  "); at != std::string::npos; at = sentence.find("  ")) {
    sentence.erase(at, 1);
  }
  return sentence;
}

}  // namespace reva::video::flow
