/*
 * Hands the desk from one class session to another and keeps three things in step: the holder in
 * memory, the kiosk, and a stored row that tells when the hold began. `activate`, `release_owner`
 * and `escape` make their change under `changing_` and lock the database inside it, so a caller
 * that already has the database locked could deadlock. At start-up `recall` names the holder
 * first, and `restore` later engages the kiosk for it.
 */
#include "focus/coordinator.hpp"

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "base/time.hpp"
#include "catalog/catalog.hpp"
#include "domain/sessions/lifecycle.hpp"
#include "storage/config.hpp"
#include "storage/setting_values.hpp"
#include "subjects/lifecycle.hpp"

namespace reva::enforcement {
namespace {

namespace sessions = domain::sessions;
using domain::enrollment::FocusPolicy;
using sessions::Session;

bool takes_desk(const Session& session) {
  return session.context.focus_policy != FocusPolicy::Advisory;
}

FocusOwner owner_of(const Session& session) {
  return {.session_id = session.id,
          .course_id = session.context.course.course_id,
          .occurrence_id = json::text_at(session.context.selection, "/occurrence_id"),
          .policy = session.context.focus_policy};
}

/// The session that held the desk when the desk last stopped.
std::optional<Session> interrupted_hold(Connection& db) {
  const auto id = db.first<std::string>(
      "SELECT id FROM study_sessions WHERE status = 'active' AND owner_kind = 'class'");
  if (!id) return std::nullopt;
  Session session = sessions::get(db, *id);
  // `admit` would not give the desk to either of these, so neither counts as an interrupted hold.
  if (!takes_desk(session) || !session.lesson_version_id) return std::nullopt;
  return session;
}

/// This desk's kiosk's: a restore brings every lesson in paused, and its resume takes the desk
/// anew.
const db::Setting hold_key{"focus_hold", db::Archived::DeskOwn, db::values::line};

/// When the session took the desk, stored as "<session id> <instant>".
struct StoredHold {
  std::string session_id;
  Instant since;
};

// A missing row, one without a space and one whose instant does not parse all end as nothing, and
// the hold then counts as new.
std::optional<StoredHold> stored_hold(Connection& db) {
  const auto value = db::get_config(db, hold_key);
  const auto pieces = value ? text::split_once(*value, " ") : std::nullopt;
  const auto since = pieces ? time::parse_rfc3339(pieces->second) : std::nullopt;
  if (!since) return std::nullopt;
  return StoredHold{std::string{pieces->first}, *since};
}

/// A hold of the same session goes on from when it began: after a restart, or when the kiosk
/// that let go by itself is engaged again.
Instant hold_began(Connection& db, std::string_view session_id, Instant now) {
  // A session that took the desk at 16:00 and takes it again at 17:30 after a restart gets 16:00
  // back, so 90 minutes of its hold are already spent. A row that belongs to another session is
  // overwritten.
  if (const auto hold = stored_hold(db); hold && hold->session_id == session_id) {
    return hold->since;
  }
  db::set_config(db, hold_key, fmt::format("{} {}", session_id, time::rfc3339(now)));
  return now;
}

/// The learner knows a class by its label.
[[noreturn]] void refuse_for(const FocusOwner& owner) {
  const auto* course = catalog::course(owner.course_id);
  throw Refusal("A focused {} session holds the desk. Finish it or use the escape hatch first.",
                course ? course->label : owner.course_id);
}

std::optional<std::string> interrupted_hold_id(Connection& db) {
  return interrupted_hold(db).transform([](const Session& session) { return session.id; });
}

std::int64_t pause_open_lessons(Connection& db, Instant now,
                                const std::optional<std::string>& kept) {
  std::int64_t paused = 0;
  // The ids are all read before the first pause, because pausing changes the status that the query
  // selects by.
  for (const auto& id : db.all<std::string>(
           "SELECT id FROM study_sessions WHERE status = 'active' AND owner_kind = 'class'")) {
    // An empty `kept` equals no id, so every active class session is then paused.
    if (id == kept) continue;
    subjects::pause(db, id, now);
    ++paused;
  }
  return paused;
}

}  // namespace

std::int64_t pause_left_open(Connection& db, Instant now) {
  return pause_open_lessons(db, now, interrupted_hold_id(db));
}

std::int64_t pause_restored(Connection& db, Instant now) {
  return pause_open_lessons(db, now, std::nullopt);
}

std::optional<FocusView> Coordinator::view() const {
  return holder().transform([&](const FocusOwner& owner) {
    // The kiosk's flag is read apart from the holder, so a view can name a holder while the screen
    // is free, as between `recall` and `restore`.
    return FocusView{owner.session_id, owner.course_id, owner.policy, kiosk_.engaged()};
  });
}

std::optional<FocusOwner> Coordinator::settled_holder() {
  // Waits for a change of hands to finish, which `holder` does not. The mutex is not recursive, so
  // this must not be called from within such a change.
  const std::lock_guard lock{changing_};
  return holder();
}

std::optional<FocusOwner> Coordinator::held_against(std::string_view course_id) const {
  auto owner = holder();
  // Compares classes and not sessions, so a class is not held against itself even when another of
  // its sessions has the desk. `admit` is the stricter check.
  if (!owner || owner->course_id == course_id) return std::nullopt;
  return owner;
}

void Coordinator::require_open_to(std::string_view course_id) const {
  if (const auto owner = held_against(course_id)) refuse_for(*owner);
}

void Coordinator::activate(std::string_view session_id, Instant now) {
  const std::lock_guard lock{changing_};
  const Session session = sessions::get(db_.lock(), session_id);
  // `admit` throws before anything is changed. A session that need not take the desk is activated
  // without touching the holder or the kiosk.
  if (!admit(session)) {
    subjects::activate(db_.lock(), session_id, now);
    return;
  }
  // A session that `restore` brings back is normally active already, and only has to take the
  // desk.
  if (session.status != sessions::Status::Active) {
    sessions::activate_inner(db_.lock(), session_id, session.revision, now, /*native_focus=*/true);
  }
  // Comes after the activation, so that one that throws leaves the screen unlocked.
  take(owner_of(session), now);
}

void Coordinator::recall() {
  const std::lock_guard lock{changing_};
  log::on_failure(log::Level::Debug, "could not look for an active session", [&] {
    // Sets the holder alone. The kiosk and the stored start of the hold are left for `restore`.
    if (const auto session = interrupted_hold(db_.lock())) holder_.replace(owner_of(*session));
  });
}

void Coordinator::restore(Instant now) {
  std::optional<std::string> id;
  // Read without `changing_`, since `activate` takes that mutex itself.
  log::on_failure(log::Level::Debug, "could not look for an active session",
                  [&] { id = interrupted_hold_id(db_.lock()); });
  if (!id) return;
  log::on_failure(log::Level::Warn,
                  fmt::format("focused session {} could not recover enforcement", *id),
                  [&] { activate(*id, now); });
}

void Coordinator::release_owner(std::string_view session_id) {
  {
    const std::lock_guard lock{changing_};
    const auto owner = holder();
    // Checked under the mutex, so the late end of an earlier session cannot free the desk from the
    // one that holds it now.
    if (!owner || owner->session_id != session_id) return;
    free_desk();
  }
  // Called once the mutex is free, so that the listener may ask for `settled_holder` without a
  // deadlock.
  if (on_freed_) on_freed_();
}

std::optional<std::string> Coordinator::escape(Instant now) {
  std::optional<FocusOwner> owner;
  {
    const std::lock_guard lock{changing_};
    owner = holder();
    // Comes before the check for a holder and before the pause, so the screen is freed even when
    // nobody holds the desk or the pause fails.
    free_desk();
    if (!owner) return std::nullopt;
    log::on_failure(log::Level::Warn, "could not pause the escaped session",
                    [&] { subjects::pause(db_.lock(), owner->session_id, now); });
  }
  if (on_freed_) on_freed_();
  return owner->session_id;
}

bool Coordinator::admit(const Session& session) const {
  if (takes_desk(session) && !session.lesson_version_id) {
    throw Refusal("This lesson is not prepared yet, so it cannot take focus.");
  }
  // Applies to advisory sessions too: they do not take the desk, but they cannot start while
  // another session has it.
  if (const auto owner = holder(); owner && owner->session_id != session.id) refuse_for(*owner);
  return takes_desk(session);
}

void Coordinator::take(FocusOwner owner, Instant now) {
  const bool strict = owner.policy == FocusPolicy::Strict;
  // If the stored start cannot be read or written, the hold counts from now.
  Instant began = now;
  log::on_failure(log::Level::Warn, "could not read when the hold began",
                  [&] { began = hold_began(db_.lock(), owner.session_id, now); });
  holder_.replace(std::move(owner));
  kiosk_.engage_at(strict ? kiosk::KioskLevel::Hard : kiosk::KioskLevel::Firm, now - began);
}

// Callers hold `changing_`. Dropping the stored start lets the same session begin a full hold if
// it takes the desk again later.
void Coordinator::free_desk() {
  holder_.replace(std::nullopt);
  kiosk_.release();
  log::on_failure(log::Level::Warn, "could not forget the hold",
                  [&] { db::remove_config(db_.lock(), hold_key); });
}

}  // namespace reva::enforcement
