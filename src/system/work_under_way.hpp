#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>

namespace reva {

/// The tutor work under way on the desk, each piece named in the learner's words, as the work
/// itself registers where it starts and ends: a lesson being written, a builder job, a chat's
/// answer, a narration, a video's tutor stage. A hold keeps new work from starting while what it
/// would work on is replaced, such as by a restore, or while the desk quits. Each piece runs on the
/// stop of its entry here, so that quitting stops whatever is under way by asking this record.
class WorkUnderWay {
 public:
  struct Work {
    /// "The tutor is drafting “Rust”".
    std::string what;
    /// What the learner may do rather than wait, "stop it"; nothing when only waiting helps.
    std::optional<std::string> way_out;
  };

 private:
  /// Passes the work's own stop on to its entry's.
  struct Follow {
    std::stop_source stop;
    void operator()() { stop.request_stop(); }
  };
  struct Entry {
    Entry(Work work, const std::stop_token& own)
        : work(std::move(work)), follows(own, Follow{stop}) {}

    Work work;
    std::stop_source stop;
    std::stop_callback<Follow> follows;
  };

 public:
  /// Work registered until it is dropped.
  class [[nodiscard]] Held {
   public:
    Held(Held&& other) noexcept;
    Held& operator=(Held&&) = delete;
    Held(const Held&) = delete;
    ~Held();

    /// The stop that the work runs on: its own, as given to `begin`, or the desk's, at a quit.
    std::stop_token stop() const;

   private:
    friend WorkUnderWay;
    Held(WorkUnderWay& owner, std::list<Entry>::iterator entry) : owner_(&owner), entry_(entry) {}

    WorkUnderWay* owner_;
    std::list<Entry>::iterator entry_;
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

  /// Registers work that is about to begin, which stops when `own` does, such as its task's stop,
  /// or when `stop_all` is called. Refused, in the hold's words, while a hold stands.
  Held begin(Work work, const std::stop_token& own = {});
  /// Keeps new work out, in `refusal`'s words, from now until the hold is dropped. What was under
  /// way already is read with `first` after it.
  Hold hold(std::string refusal);
  /// The work under way that began first, if any.
  std::optional<Work> first() const;
  /// Stops all the work under way. What is to start no more is held first.
  void stop_all();

 private:
  void end(std::list<Entry>::iterator entry);
  void release();
  void tell() const;

  mutable std::mutex mutex_;
  std::list<Entry> running_;
  std::uint32_t holds_ = 0;
  std::string refusal_;
  std::function<void()> changed_;
};

}  // namespace reva
