#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "system/work_under_way.hpp"

/// The class builder: the long jobs in which the tutor drafts, reviews and fixes a learner's own
/// class, and the checks of its sources and its question bank.
namespace reva::class_builder {

class BuilderJobs;

/// The class a job works on. An own class's id comes from its title and is given again once the
/// class is deleted, so the class is told from a later one under its id by when it was made.
struct JobClass {
  std::string id;
  /// When the class was made; empty for a class of the catalogue, which is never deleted.
  std::string made_at;

  bool operator==(const JobClass&) const = default;
};

/// One running job. Its end removes the job's entry, and no other.
class [[nodiscard]] JobGuard {
 public:
  JobGuard(const JobGuard&) = delete;
  JobGuard& operator=(const JobGuard&) = delete;
  JobGuard(JobGuard&& other) noexcept;
  JobGuard& operator=(JobGuard&&) = delete;
  ~JobGuard();

  /// Ends the job now rather than at the end of the scope.
  void end();
  /// The stop its tutor runs on: the request's own, the deletion of its class, or the desk's as
  /// it quits.
  std::stop_token stop() const { return work_->stop(); }
  /// The class it began on, and must write into alone.
  const JobClass& on() const { return on_; }
  /// Sets the position in the class's review of the finding that the job works on.
  void focus(std::optional<std::size_t> finding) const;

 private:
  friend BuilderJobs;
  /// Passes a stop on to the job's own.
  struct Cut {
    std::stop_source cut;
    void operator()() { cut.request_stop(); }
  };

  JobGuard(BuilderJobs& jobs, JobClass on, std::uint64_t serial,
           std::unique_ptr<std::stop_callback<Cut>> follows, WorkUnderWay::Held work)
      : jobs_(&jobs),
        on_(std::move(on)),
        serial_(serial),
        follows_(std::move(follows)),
        work_(std::move(work)) {}

  BuilderJobs* jobs_;
  JobClass on_;
  std::uint64_t serial_;
  std::unique_ptr<std::stop_callback<Cut>> follows_;
  std::optional<WorkUnderWay::Held> work_;
};

/// The running builder job of each class, at most one to a class. Nothing of it is stored: a job
/// does not outlive the desk. Each is tutor work under way on the desk, as long as it runs.
class BuilderJobs {
 public:
  explicit BuilderJobs(WorkUnderWay& work) : work_(work) {}

  /// Registers the class's job under `activity` ("draft", "review", "fix", "sources", "bank",
  /// "practice"), as work under way on the class called `label`. The check that none runs on the
  /// class and the registration are one hold of the lock, so two requests cannot both pass: the
  /// second is refused with "the tutor is already working on this class". A class made again
  /// under the id of one that had a job is another class, and takes work at once. While the
  /// desk's work is held, it is refused in the hold's words. The job stops when `stop` does, when
  /// its class is deleted, or as the desk quits.
  JobGuard begin(JobClass on, std::string activity, std::string_view label,
                 const std::stop_token& stop = {});

  /// The activity of the class's running job.
  std::optional<std::string> working(const JobClass& on) const;
  /// The position in the class's review of the finding that its job works on.
  std::optional<std::size_t> working_at(const JobClass& on) const;

  /// The class is deleted: its job is taken off at once, so that none is left on the desk's
  /// books for it, and the stop of that job is handed back, for the caller to request once its
  /// own locks are let go (a stop ends the tutor's program). Nothing when no job ran on it.
  std::optional<std::stop_source> end_with_class(const JobClass& on);

 private:
  friend JobGuard;

  struct Job {
    JobClass on;
    std::uint64_t serial = 0;
    std::string activity;
    std::optional<std::size_t> focus;
    std::stop_source cut;
  };

  const Job* find(const JobClass& on) const;
  void focus(std::uint64_t serial, std::optional<std::size_t> finding);
  void end(std::uint64_t serial);

  WorkUnderWay& work_;
  mutable std::mutex mutex_;
  std::vector<Job> jobs_;
  std::uint64_t serials_ = 0;
};

}  // namespace reva::class_builder
