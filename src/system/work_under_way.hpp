#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>

namespace reva {

/// The tutor work under way on the desk, each piece named in the learner's words, as the work
/// itself registers where it starts and ends: a lesson being written, a builder job, a chat's
/// answer, a narration, a video's tutor stage. A hold keeps new work from starting while what it
/// would work on is replaced, such as by a restore.
class WorkUnderWay {
 public:
  struct Work {
    /// "The tutor is drafting “Rust”".
    std::string what;
    /// What the learner may do rather than wait, "stop it"; nothing when only waiting helps.
    std::optional<std::string> way_out;
  };

  /// Work registered until it is dropped.
  class [[nodiscard]] Held {
   public:
    Held(Held&& other) noexcept;
    Held& operator=(Held&&) = delete;
    Held(const Held&) = delete;
    ~Held();

   private:
    friend WorkUnderWay;
    Held(WorkUnderWay& owner, std::list<Work>::iterator entry) : owner_(&owner), entry_(entry) {}

    WorkUnderWay* owner_;
    std::list<Work>::iterator entry_;
  };

  /// No new work starts until it is dropped.
  class [[nodiscard]] Hold {
   public:
    Hold(Hold&& other) noexcept;
    Hold& operator=(Hold&&) = delete;
    Hold(const Hold&) = delete;
    ~Hold();

   private:
    friend WorkUnderWay;
    explicit Hold(WorkUnderWay& owner) : owner_(&owner) {}

    WorkUnderWay* owner_;
  };

  /// Called after work begins or ends, outside the record's lock, so that the window can read the
  /// desk again. Set once, before any work begins.
  void on_change(std::function<void()> changed) { changed_ = std::move(changed); }

  /// Registers work that is about to begin. Refused, in the hold's words, while a hold stands.
  Held begin(Work work);
  /// Keeps new work out, in `refusal`'s words, from now until the hold is dropped. What was under
  /// way already is read with `first` after it.
  Hold hold(std::string refusal);
  /// The work under way that began first, if any.
  std::optional<Work> first() const;

 private:
  void end(std::list<Work>::iterator entry);
  void release();
  void tell() const;

  mutable std::mutex mutex_;
  std::list<Work> running_;
  std::uint32_t holds_ = 0;
  std::string refusal_;
  std::function<void()> changed_;
};

}  // namespace reva
