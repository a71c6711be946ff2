/*
 * Turns the troubles of a stage into values the stage loop can use: a refused place becomes text,
 * and a failure becomes a sentence plus a note in the take's progress.
 */
#include "video/flow/staging.hpp"

#include "base/error.hpp"

namespace reva::video::flow {

std::variant<std::unique_ptr<Place>, std::string> place_for(Desk& desk, const Row& row,
                                                            std::string_view label) {
  try {
    return std::unique_ptr<Place>(new Place(Place::take(desk, row, label)));
  } catch (const Refusal& refused) {
    return std::string(refused.what());
  }
}

std::string closed(std::string_view message) {
  while (message.ends_with('.')) message.remove_suffix(1);
  return std::string(message) + ".";
}

std::string failed_stage(std::string_view opening, const Failed& failed, std::string_view resume) {
  auto sentence = std::string(opening) + " " + closed(failed.what());
  if (failed.resumable) sentence += " " + std::string(resume);
  return sentence;
}

Halt stage_failure(const take::Files& files, std::string_view opening, const Failed& failed,
                   std::string_view resume) {
  // Read, changed and written back whole, so the other progress fields survive. `resume` later
  // refuses a failed take with this mark.
  auto progress = files.progress();
  progress.lasting_failure = !failed.resumable;
  files.write(".vellacord/progress.json", progress);
  return Halt::Failure{failed_stage(opening, failed, resume)};
}

}  // namespace reva::video::flow
