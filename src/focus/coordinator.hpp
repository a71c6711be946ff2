#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/guarded.hpp"
#include "domain/sessions/session.hpp"
#include "focus/kiosk/kiosk.hpp"
#include "focus/views.hpp"

namespace reva::enforcement {

struct FocusOwner {
  std::string session_id;
  std::string course_id;
  std::optional<std::string> occurrence_id;
  domain::enrollment::FocusPolicy policy{};
};

/// At start-up: no lesson is on a screen, so a class lesson that the last run left active waits
/// paused for the learner, except the one whose hold `Coordinator::restore` takes again. Returns
/// how many it paused.
std::int64_t pause_left_open(Connection& db, Instant now);
/// After a restore: no lesson it brought is on a screen of this desk, so each one that its archive
/// held active waits paused, its study time ringing and Resume taking it, as after a start-up.
/// Returns how many it paused.
std::int64_t pause_restored(Connection& db, Instant now);

/// Knows which class session holds the desk, and engages the kiosk for it. The hold outlasts a
/// kiosk that has let go by itself. When it began is stored, so that the kiosk's three hours count
/// across a restart. Call it with the database unlocked.
class Coordinator {
 public:
  Coordinator(db::Database& db, kiosk::Kiosk& kiosk) : db_(db), kiosk_(kiosk) {}

  std::optional<FocusOwner> holder() const { return holder_.copy(); }
  /// The holder once a change of hands under way has landed.
  std::optional<FocusOwner> settled_holder();
  std::optional<FocusView> view() const;
  /// The session of another class that holds the desk, which keeps this class out of it.
  std::optional<FocusOwner> held_against(std::string_view course_id) const;
  /// Refuses when a session of any other class holds the desk.
  void require_open_to(std::string_view course_id) const;
  /// Hears that the desk was freed, after the change of hands. It must not change hands itself.
  void on_freed(std::function<void()> listener) { on_freed_ = std::move(listener); }

  /// Activates a session under the policy that it was planned with: a focused or strict one takes
  /// the desk. Refuses while another session holds it.
  void activate(std::string_view session_id, Instant now);
  /// At start-up, before anything reads the hold: the session that held the desk when the desk
  /// last stopped holds it again at once, so that nothing offers or rings for what the desk will
  /// refuse, while its screen waits for `restore`. Never fails.
  void recall();
  /// Takes the desk again for the session that was active when the desk last stopped, and engages
  /// its kiosk. Never fails.
  void restore(Instant now);

  /// For a session that has ended: frees the desk and the screen, if that session held them.
  void release_owner(std::string_view session_id);
  /// Pauses the holding session with its work intact and gives its id. The desk and the screen are
  /// freed whatever happens.
  std::optional<std::string> escape(Instant now);

 private:
  /// Whether the session, which may be activated, must also take the desk.
  bool admit(const domain::sessions::Session& session) const;
  void take(FocusOwner owner, Instant now);
  void free_desk();

  db::Database& db_;
  kiosk::Kiosk& kiosk_;
  /// Held throughout a change of hands, or a lesson that ends while it is being activated would
  /// lock the screen afterwards. It is taken before the database.
  std::mutex changing_;
  Guarded<std::optional<FocusOwner>> holder_;
  std::function<void()> on_freed_;
};

}  // namespace reva::enforcement
