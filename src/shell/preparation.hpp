#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "base/enums.hpp"
#include "base/events.hpp"
#include "classroom/readiness.hpp"
#include "domain/sessions/session.hpp"
#include "shell/state.hpp"

namespace reva::shell {

/// What a start says when the lesson it waits for is discarded before it is written.
inline constexpr std::string_view discarded_before_ready =
    "The lesson was discarded before it was ready.";

/// Whom a lesson is written for: the learner's start, which waits for it on the screen, or its
/// study time, ahead of it.
enum class WrittenFor { Start, StudyTime };

/// Writes a planned session's lesson, with the execution log open under the session's id, and
/// then starts narrating an engineering lesson. The alarm is evaluated once the preparation is
/// claimed; while a start waits for it (`Press`), the lesson is marked as awaited then. The caller
/// holds the preparation gate, and not the database. Skipping the session meanwhile ends the work
/// with `Stopped`.
void prepare_lesson(AppState& state, const domain::sessions::Session& session, WrittenFor whom,
                    const std::stop_token& stop);

/// The learner's start of a class, from the press until it has opened the lesson or given up:
/// whatever writes the class's lesson meanwhile, the start itself or the desk ahead of its study
/// time, writes it for the learner, who waits for it (`sessions::is_awaited`). A writing already
/// under way is marked as the press comes, and one that claims its lease later, as it claims it.
/// Make it with the database unlocked.
class Press {
 public:
  Press(AppState& state, std::string_view course_id);
  ~Press();
  Press(const Press&) = delete;
  Press& operator=(const Press&) = delete;

  /// A press that joined a writing that then ended without a lesson ends as that writing did: with
  /// its failure, which the desk has told already, or with its discard. It writes nothing of its
  /// own; the learner's retry is a press of its own.
  void require_joined_lesson() const;

 private:
  AppState& state_;
  std::string course_id_;
  /// The lesson whose writing was under way as the press came.
  std::optional<std::string> joined_;
};

/// Whether a start of the class waits for its lesson now.
bool is_pressed(AppState& state, std::string_view course_id);

}  // namespace reva::shell

namespace reva::readiness {

enum class PreparationPhase { Started, Ready, Failed };
BOOST_DESCRIBE_ENUM(PreparationPhase, Started, Ready, Failed)

/// How preparing a lesson ahead of its appointment goes.
struct PreparationNotice {
  PreparationPhase phase = PreparationPhase::Started;
  std::string course_id;
  std::optional<std::string> session_id;
  std::optional<std::string> occurrence_id;
  std::optional<std::string> error;
};
BOOST_DESCRIBE_STRUCT(PreparationNotice, (), (phase, course_id, session_id, occurrence_id, error))

inline constexpr Event<PreparationNotice> preparation_state{"preparation:state"};

/// What preparing ahead takes up at its next look, first what it takes first: nothing on a day
/// that rings no alarm.
std::vector<Wanting> wanted_ahead(Connection& db, bool debug_day, Instant now);
/// The lessons planned already among those, which the desk is to write by itself; none when
/// that cannot be read.
std::vector<std::string> lessons_wanted_ahead(Connection& db, bool debug_day, Instant now);

/// Starts preparing the first appointment that wants its lesson, unless one is being prepared
/// ahead already. It is quick and never fails. Call it with the database unlocked.
void tick(AppState& state);

}  // namespace reva::readiness
