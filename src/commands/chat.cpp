/*
 * Answers questions in a lesson's chat and keeps the turns in state.chat_threads, under a key made
 * from the thread's owner. Both commands build that key first, so an unusable owner is refused
 * before anything else is touched. Sending copies the history and the lesson's briefing under
 * short locks, lets the tutor answer with neither lock held, and only then stores question and
 * answer together. A tutor that throws therefore leaves the thread as it was.
 */
#include "generation/chat.hpp"

#include "base/error.hpp"
#include "base/text.hpp"
#include "classroom/program_settings.hpp"
#include "commands/areas.hpp"
#include "shell/state.hpp"
#include "storage/setup.hpp"
#include "subjects/engineering/chat.hpp"
#include "subjects/engineering/earlier.hpp"

namespace reva::commands {
namespace {

using generator::ChatTurn;

constexpr std::size_t max_message_chars = 2000;

/// The lesson that a thread is about: a study session's, or one of two kinds from earlier builds.
struct ChatOwner {
  std::optional<std::int64_t> course_id;
  std::optional<std::int64_t> classroom_session_id;
  std::optional<std::string> study_session_id;
};

struct Briefing {
  generator::CourseChatContext context;
  generator::GenerationProfile profile;
};

std::string chat_key(const ChatOwner& owner) {
  const auto& [course, classroom, study] = owner;
  // The flags add up as integers: no id gives 0 and two ids give 2, both refused. An empty study
  // id still counts as present, so it needs its own test.
  if (course.has_value() + classroom.has_value() + study.has_value() != 1 || study == "") {
    throw Refusal("chat owner must be exactly one of course, classroom session or study session");
  }
  // The prefix keeps equal numbers of different kinds apart: course 7 becomes "course:7",
  // classroom session 7 "classroom:7".
  if (course) return fmt::format("course:{}", *course);
  if (classroom) return fmt::format("classroom:{}", *classroom);
  return "study:" + *study;
}

std::string prepare_chat_message(std::string_view message) {
  message = text::trim(message);
  if (message.empty()) throw Refusal("message cannot be empty");
  // Measured after trimming, so blanks around the message don't count: 2000 characters pass, 2001
  // are refused.
  if (text::char_count(message) > max_message_chars) {
    throw Refusal("message is too long; keep it under {} characters", max_message_chars);
  }
  return std::string{message};
}

/// A lesson of the daily routine belongs to no class, so the desk's own choice of agent answers.
Briefing daily_briefing(Connection& db, std::int64_t course_id, const agents::Choice& choice) {
  const auto context = classroom::course_chat_context(db, course_id);
  return {.context = context,
          .profile = {.subject_id = context.focus,
                      .runner = choice.agent,
                      .model = choice.model,
                      .custom_bin = choice.custom_bin,
                      .profile_version = "primary.chat.v2"}};
}

// One hold of the database covers both context and profile, so no write falls between them; it
// ends on return, before the tutor is asked.
Briefing briefing_for(AppState& state, const ChatOwner& owner) {
  auto db = state.db.lock();
  db::require_set_up(db);
  if (owner.study_session_id) {
    return {subjects::engineering::chat_context(db, *owner.study_session_id),
            subjects::engineering::generation_profile(db, *owner.study_session_id)};
  }
  if (owner.classroom_session_id) {
    const auto context = classroom::engineering_chat_context(db, *owner.classroom_session_id);
    // The context's focus is the key of the program row, so the context has to be read first.
    return {context, classroom::generation_profile(classroom::program_row(db, context.focus))};
  }
  // Reading course_id without a test relies on chat_key having accepted this owner: with the other
  // two absent, it must be set.
  return daily_briefing(db, *owner.course_id, state.generator.current_choice());
}

// Returns a copy made under the lock. A key without a thread gives an empty list and adds no
// entry.
std::vector<ChatTurn> turns_of(AppState& state, const std::string& key) {
  const auto threads = state.chat_threads.lock();
  const auto thread = threads->find(key);
  return thread == threads->end() ? std::vector<ChatTurn>{} : thread->second;
}

std::vector<ChatTurn> get_chat(AppState& state, std::optional<std::int64_t> course_id,
                               std::optional<std::int64_t> classroom_session_id,
                               std::optional<std::string> study_session_id) {
  return turns_of(state, chat_key({course_id, classroom_session_id, std::move(study_session_id)}));
}

std::vector<ChatTurn> send_chat_message(AppState& state, std::stop_token stop,
                                        std::optional<std::int64_t> course_id,
                                        std::optional<std::int64_t> classroom_session_id,
                                        std::optional<std::string> study_session_id,
                                        const std::string& message) {
  const ChatOwner owner{course_id, classroom_session_id, std::move(study_session_id)};
  const auto key = chat_key(owner);
  const auto question = prepare_chat_message(message);
  // Under way before the lesson is read, so that a restore finds it rather than the answer finding
  // another profile's lesson.
  const auto answering = state.tutor_work.begin(
      {.what = "The tutor is answering a question in a lesson's chat"}, stop);
  // Taken before the new question is stored, so the tutor gets that question once, as its own
  // argument.
  const auto history = turns_of(state, key);
  const auto [context, profile] = briefing_for(state, owner);
  const auto reply = generator::answer_course_question_for(state.generator, question, history,
                                                           context, profile, answering.stop());

  const auto threads = state.chat_threads.lock();
  // Other turns may have been added while the tutor wrote, so the pair goes onto the stored
  // thread; writing back the earlier copy would lose them.
  auto& thread = (*threads)[key];
  thread.push_back({.role = "user", .content = question});
  thread.push_back({"assistant", reply.answer, reply.section, reply.follow_ups});
  return thread;
}

}  // namespace

void add_chat(Table& table) {
  table.sync("get_chat", get_chat, {"courseId", "classroomSessionId", "studySessionId"});
  table.async("send_chat_message", send_chat_message,
              {"courseId", "classroomSessionId", "studySessionId", "message"});
}

}  // namespace reva::commands
