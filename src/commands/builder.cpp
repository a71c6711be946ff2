#include "commands/builder.hpp"

#include <fmt/core.h>

#include "base/time.hpp"
#include "builder/bank.hpp"
#include "builder/drafting.hpp"
#include "builder/fix.hpp"
#include "builder/practice.hpp"
#include "builder/redraft.hpp"
#include "builder/review.hpp"
#include "builder/route.hpp"
#include "builder/sources.hpp"
#include "commands/areas.hpp"
#include "commands/custom.hpp"
#include "commands/pending_sources.hpp"
#include "custom/publish.hpp"
#include "custom/review.hpp"
#include "custom/sources.hpp"
#include "custom/store.hpp"
#include "domain/banks/practice.hpp"
#include "domain/classes/tutor.hpp"
#include "domain/programs/program_row.hpp"
#include "storage/gone.hpp"
#include "storage/setup.hpp"

namespace reva::commands {

class_builder::JobClass custom::job_class(Connection& db, std::string_view id) {
  if (catalog::is_custom(id)) return {std::string{id}, domain::custom::made_at(db, id)};
  classroom::subject(id);
  return {std::string{id}, ""};
}

namespace {

using domain::custom::CustomCourseView;
namespace custom_store = domain::custom;
namespace builder = class_builder;

/// The class's name, as the desk says what the builder is doing on it.
std::string class_label(Connection& db, std::string_view id) {
  if (catalog::is_custom(id)) return custom_store::get(db, id).draft.label;
  return classroom::subject(id).label;
}

/// The builder works with the tutor, which the desk has only once it is set up. The job is
/// registered under the same hold of the database in which its class was read, so that no
/// deletion of the class falls between them.
builder::JobGuard begin_job(AppState& state, const std::string& class_id, std::string activity,
                            const std::stop_token& stop) {
  auto db = state.db.lock();
  db::require_set_up(db);
  auto on = custom::job_class(db, class_id);
  return state.builder_jobs.begin(std::move(on), std::move(activity), class_label(db, class_id),
                                  stop);
}

/// A begun builder job. Its end removes the job, tells the interface and closes the run, in that
/// order, so that the reload never shows a finished job as running. A job reads what it works on
/// once it has begun: a restore then either finds it under way, and is refused, or holds the desk
/// already, and the job is refused in its words before it reads anything. Its tutor runs on the
/// job's stop, which the request's own stop, the deletion of its class and a quit all set. It
/// reads and writes its class only through `db`, which refuses a class other than the one it
/// began on, so that nothing of it lands in a class made later under the same id.
class BuilderRun {
 public:
  BuilderRun(AppState& state, const std::stop_token& stop, const std::string& class_id,
             const std::string& activity)
      : state_(state),
        job_(begin_job(state, class_id, activity, stop)),
        run_(state.feed.begin(fmt::format("{}:{}", activity, class_id), class_id)) {}
  BuilderRun(const BuilderRun&) = delete;
  BuilderRun& operator=(const BuilderRun&) = delete;
  ~BuilderRun() {
    job_.end();
    custom::tell(state_);
  }

  std::stop_token stop() const { return job_.stop(); }
  void focus(std::size_t finding) const { job_.focus(finding); }

  /// The database, held, while the class under the job's id is still the one it began on.
  Guarded<Connection>::Lock db() const {
    auto db = state_.db.lock();
    if (!on_its_class(db)) throw db::class_gone();
    return db;
  }

  /// Runs the part of the job that the tutor or a fetch does. Where it was stopped or failed
  /// because the job's class was deleted meanwhile, which stops it, says that the class is gone,
  /// rather than telling it as the tutor's failure.
  template <class Work>
  decltype(auto) outside(Work&& work) const {
    try {
      return std::forward<Work>(work)();
    } catch (const Stopped&) {
      unless_gone();
      throw;
    } catch (const GenError&) {
      unless_gone();
      throw;
    }
  }

 private:
  void unless_gone() const {
    if (!on_its_class(state_.db.lock())) throw db::class_gone();
  }

  bool on_its_class(Connection& db) const {
    const auto& on = job_.on();
    return !catalog::is_custom(on.id) ||
           (db.exists("SELECT 1 FROM custom_courses WHERE id = ?1", on.id) &&
            custom_store::made_at(db, on.id) == on.made_at);
  }

  AppState& state_;
  builder::JobGuard job_;
  execution_log::RunGuard run_;
};

CustomCourseView read(const BuilderRun& run, std::string_view id) {
  return custom_store::get(run.db(), id);
}

/// Where the tutor's program is missing, the tutor the builder asked and where to change it.
std::string with_tutor_named(AppState& state, const custom_store::CourseBrief& brief,
                             const GenError& error) {
  std::string said = error.what();
  if (error.variant() != GenError::Variant::BinaryNotFound) return said;
  if (said.ends_with('.')) said.pop_back();
  const auto route =
      builder::builder_route(brief.agent, brief.model, brief.custom_agent_bin, state.generator);
  return fmt::format(
      "{}. The class builder's tutor is {}: change it in the class's brief, or the desk's own "
      "under Settings → Tutor",
      said, domain::classes::tutor_shown({route.agent, route.model, route.custom_bin}));
}

/// The tutor's part of a job. Its failure is said on the log and becomes the command's sentence.
template <class Work>
decltype(auto) by_tutor(AppState& state, const BuilderRun& run,
                        const custom_store::CourseBrief& brief, std::string_view failure,
                        std::string_view said, Work&& work) {
  try {
    return run.outside(std::forward<Work>(work));
  } catch (const GenError& error) {
    const auto text = fmt::format("{}{}", failure, with_tutor_named(state, brief, error));
    state.feed.say(fmt::format("class builder: {}{}", said, text));
    throw Refusal{text};
  }
}

/// The tutor's course is laid over the draft as it is stored now, so that what the learner edited
/// while the tutor wrote stays theirs.
CustomCourseView draft_custom_course(AppState& state, std::stop_token stop, const std::string& id) {
  const BuilderRun run{state, stop, id, "draft"};
  const auto view = read(run, id);
  const auto drafted = by_tutor(
      state, run, view.brief, "the tutor could not draft the course: ", "the draft failed: ", [&] {
        return builder::draft_custom_course(state.generator, view.brief, id, run.stop());
      });
  auto db = run.db();
  const auto stored = custom_store::get(db, id).draft;
  return custom_store::save_tutor_draft(db, id,
                                        builder::drafted_over(view.draft, drafted.draft, stored));
}

CustomCourseView review_custom_course(AppState& state, std::stop_token stop,
                                      const std::string& id) {
  const BuilderRun run{state, stop, id, "review"};
  const auto view = read(run, id);
  const auto findings =
      by_tutor(state, run, view.brief,
               "the tutor could not review the course: ", "the review failed: ", [&] {
                 return builder::review_custom_course(state.generator, view.brief, view.draft,
                                                      view.review, run.stop());
               });
  return custom_store::save_review(run.db(), id, findings, view.checks.draft_hash);
}

/// Saves the tutor's change on the draft as it is stored now, which the learner may have edited
/// while the tutor worked, and marks the finding fixed. Where the learner edited what the change
/// would have changed, their edit stays and the finding stays open, saying so. A change that
/// those edits make worse is the tutor's failure, and nothing is saved.
CustomCourseView settle(const BuilderRun& run, const std::string& id, std::size_t index,
                        const custom_store::CourseDraft& read, const builder::Change& change) {
  auto db = run.db();
  const auto stored = custom_store::get(db, id).draft;
  const auto saved = builder::reapplied(read, change, stored);
  const bool applied = saved.draft != stored;
  if (applied) custom_store::save_draft(db, id, saved.draft);
  if (!saved.kept.empty()) {
    return custom_store::resolve_finding(db, id, index, custom_store::open(),
                                         builder::kept_out_note(saved.kept, applied));
  }
  return custom_store::resolve_finding(db, id, index, "fixed", builder::tutor_note(change.note));
}

CustomCourseView fix_custom_course_finding(AppState& state, std::stop_token stop,
                                           const std::string& id, std::size_t index) {
  const BuilderRun run{state, stop, id, "fix"};
  const auto view = read(run, id);
  if (index >= view.review.size()) throw Refusal{"that finding is not in the review"};
  const auto finding = view.review[index];
  run.focus(index);
  return by_tutor(state, run, view.brief,
                  "the tutor could not make the change: ", "the change failed: ", [&] {
                    const auto change = builder::fix_custom_course_finding(
                        state.generator, view.brief, view.draft, finding, run.stop());
                    return settle(run, id, index, view.draft, change);
                  });
}

CustomCourseView fix_all_custom_course_findings(AppState& state, std::stop_token stop,
                                                const std::string& id) {
  const BuilderRun run{state, stop, id, "fix"};
  std::vector<std::size_t> open;
  const auto first = read(run, id);
  for (std::size_t at = 0; at < first.review.size(); ++at) {
    if (first.review[at].status == custom_store::open()) open.push_back(at);
  }
  if (open.empty()) throw Refusal{"every finding is already settled"};
  std::size_t failures = 0;
  std::size_t kept_open = 0;
  for (std::size_t k = 1; k <= open.size(); ++k) {
    const auto index = open[k - 1];
    const auto view = read(run, id);
    if (index >= view.review.size()) continue;
    run.focus(index);
    custom::tell(state);
    state.feed.say(fmt::format("class builder: settling finding {} of {}", k, open.size()));
    try {
      const auto change = run.outside([&] {
        return builder::fix_custom_course_finding(state.generator, view.brief, view.draft,
                                                  view.review[index], run.stop());
      });
      const auto settled = settle(run, id, index, view.draft, change);
      if (const auto& finding = settled.review.at(index); finding.status == custom_store::open()) {
        ++kept_open;
        state.feed.say(fmt::format("class builder: finding {} of {} stays open; {}", k, open.size(),
                                   finding.note));
      }
    } catch (const GenError& error) {
      ++failures;
      state.feed.say(
          fmt::format("class builder: finding {} of {} stays open; the change failed: {}", k,
                      open.size(), error.what()));
    }
    custom::tell(state);
  }
  state.feed.say(fmt::format("class builder: {} of {} finding(s) settled by the tutor",
                             open.size() - failures - kept_open, open.size()));
  return read(run, id);
}

CustomCourseView verify_custom_course_sources(AppState& state, std::stop_token stop,
                                              const std::string& id) {
  const BuilderRun run{state, stop, id, "sources"};
  const auto draft = read(run, id).draft;
  auto checks =
      run.outside([&] { return builder::verify_sources(state.researcher, draft, run.stop()); });
  const auto count = [&](std::string_view wanted) {
    return std::ranges::count(checks, wanted, &custom_store::SourceCheck::state);
  };
  state.feed.say(
      fmt::format("class builder: {} source(s) checked, {} unreachable, {} off the course's hosts",
                  checks.size(), count(custom_store::unreachable), count(custom_store::off_host)));
  // The learner may have edited the sources or the hosts meanwhile: what was not checked for the
  // draft as it is now stays unchecked.
  auto db = run.db();
  const auto stored = custom_store::get(db, id).draft;
  return custom_store::save_sources(db, id, builder::still_holding(stored, checks));
}

CustomCourseView replace_custom_course_source(AppState& state, std::stop_token stop,
                                              const std::string& id, const std::string& url) {
  const BuilderRun run{state, stop, id, "sources"};
  const auto view = read(run, id);
  const auto pending = custom::pending_sources(view);
  const auto waiting =
      std::ranges::find_if(pending, [&](const auto& pair) { return pair.second == url; });
  if (waiting == pending.end()) throw Refusal{"that source is not one waiting to be settled"};
  const auto replacement = by_tutor(state, run, view.brief, "no replacement found: ", "", [&] {
    return builder::replace_custom_course_source(state.generator, view.brief, view.draft,
                                                 waiting->first, url, run.stop());
  });
  return custom_store::replace_source(run.db(), id, url, replacement.url);
}

CustomCourseView replace_all_custom_course_sources(AppState& state, std::stop_token stop,
                                                   const std::string& id) {
  const BuilderRun run{state, stop, id, "sources"};
  const auto pending = custom::pending_sources(read(run, id));
  if (pending.empty()) throw Refusal{"every source is settled"};
  std::size_t replaced = 0;
  for (std::size_t i = 1; i <= pending.size(); ++i) {
    const auto& [topic, url] = pending[i - 1];
    const auto view = read(run, id);
    state.feed.say(fmt::format("class builder: source {} of {}: {}", i, pending.size(), url));
    try {
      const auto replacement = run.outside([&] {
        return builder::replace_custom_course_source(state.generator, view.brief, view.draft, topic,
                                                     url, run.stop());
      });
      custom_store::replace_source(run.db(), id, url, replacement.url);
      ++replaced;
    } catch (const GenError& error) {
      state.feed.say(fmt::format("class builder: {} stays as it was; {}", url, error.what()));
    }
    custom::tell(state);
  }
  state.feed.say(
      fmt::format("class builder: {} of {} source(s) replaced", replaced, pending.size()));
  return read(run, id);
}

CustomCourseView write_custom_course_bank(AppState& state, std::stop_token stop,
                                          const std::string& id) {
  const BuilderRun run{state, stop, id, "bank"};
  const auto view = read(run, id);
  if (!view.issues.empty()) {
    throw Refusal{"fix the draft before writing its questions: " + view.issues.front().message};
  }
  const auto bank =
      by_tutor(state, run, view.brief,
               "the tutor could not write the question bank: ", "the question bank failed: ", [&] {
                 return builder::write_bank(state.generator, view.brief, view.draft,
                                            time::utc_stamp(time::now()), run.stop());
               });
  state.feed.say(
      fmt::format("class builder: {} questions written, three per stage", bank.questions.size()));
  // A bank written for a draft the learner has changed meanwhile is kept; the view says whether it
  // still fits.
  return custom_store::save_bank(run.db(), id, bank);
}

using custom::PracticeReply;

PracticeReply write_practice_questions(AppState& state, std::stop_token stop,
                                       const std::string& course_id, const std::string& stage) {
  constexpr std::size_t wanted = 8;
  const BuilderRun run{state, stop, course_id, "practice"};
  std::vector<std::string> held;
  custom_store::CourseBrief brief;
  custom_store::CourseDraft draft;
  {
    auto db = run.db();
    // A class that was never published has no bank to read, so it is refused first.
    if (catalog::is_custom(course_id)) {
      auto view = custom_store::get(db, course_id);
      if (view.status != custom_store::published) {
        throw Refusal{"publish the class first; practice questions follow its published topics"};
      }
      brief = std::move(view.brief);
      draft = std::move(view.draft);
    } else {
      const auto program = classroom::program_row(db, course_id);
      brief.agent = program.agent;
      brief.model = program.model;
      brief.custom_agent_bin = program.custom_agent_bin;
      draft = builder::draft_of_bundled(db, course_id);
    }
    for (const auto& question : domain::banks::view(db, course_id).questions) {
      if (question.entry_point == stage) held.push_back(question.prompt);
    }
  }
  auto practice = by_tutor(
      state, run, brief,
      "the tutor could not write practice questions: ", "practice questions failed: ", [&] {
        return builder::write_practice(state.generator, brief, draft, stage, wanted, held,
                                       time::utc_stamp(time::now()), run.stop());
      });
  state.feed.say(fmt::format("class builder: {} practice questions written on {}",
                             practice.questions.size(), builder::stage_label(draft, stage)));
  auto db = run.db();
  const auto before = domain::banks::view(db, course_id).questions.size();
  PracticeReply reply{domain::banks::add(db, course_id, practice.questions, time::now())};
  reply.asked = wanted;
  reply.added = reply.questions.size() - before;
  reply.dropped = std::move(practice.dropped);
  if (const auto repeats = practice.questions.size() - reply.added; repeats > 0) {
    reply.dropped.push_back(fmt::format("{} repeated a question already held", repeats));
  }
  return reply;
}

}  // namespace

void add_builder(Table& table) {
  table.async("draft_custom_course", draft_custom_course, {"id"});
  table.async("review_custom_course", review_custom_course, {"id"});
  table.async("fix_custom_course_finding", fix_custom_course_finding, {"id", "index"});
  table.async("fix_all_custom_course_findings", fix_all_custom_course_findings, {"id"});
  table.async("verify_custom_course_sources", verify_custom_course_sources, {"id"});
  table.async("replace_custom_course_source", replace_custom_course_source, {"id", "url"});
  table.async("replace_all_custom_course_sources", replace_all_custom_course_sources, {"id"});
  table.async("write_custom_course_bank", write_custom_course_bank, {"id"});
  table.async("write_practice_questions", write_practice_questions, {"courseId", "stage"});
}

}  // namespace reva::commands
