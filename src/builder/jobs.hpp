#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "system/work_under_way.hpp"

/// The class builder: the long jobs in which the tutor drafts, reviews and fixes a learner's own
/// class, and the checks of its sources and its question bank.
namespace reva::class_builder {

class BuilderJobs;

/// One running job. Its end removes the class's entry.
class [[nodiscard]] JobGuard {
 public:
  JobGuard(const JobGuard&) = delete;
  JobGuard& operator=(const JobGuard&) = delete;
  JobGuard(JobGuard&& other) noexcept;
  JobGuard& operator=(JobGuard&&) = delete;
  ~JobGuard();

  /// Ends the job now rather than at the end of the scope.
  void end();
  /// The stop its tutor runs on: the request's own, or the desk's as it quits.
  std::stop_token stop() const { return work_->stop(); }

 private:
  friend BuilderJobs;
  JobGuard(BuilderJobs& jobs, std::string class_id, WorkUnderWay::Held work)
      : jobs_(&jobs), class_id_(std::move(class_id)), work_(std::move(work)) {}

  BuilderJobs* jobs_;
  std::string class_id_;
  std::optional<WorkUnderWay::Held> work_;
};

/// The running builder job of each class, at most one to a class. Nothing of it is stored: a job
/// does not outlive the desk. Each is tutor work under way on the desk, as long as it runs.
class BuilderJobs {
 public:
  explicit BuilderJobs(WorkUnderWay& work) : work_(work) {}

  /// Registers the class's job under `activity` ("draft", "review", "fix", "sources", "bank",
  /// "practice"), as work under way on the class called `label`. The check that none runs and the
  /// registration are one hold of the lock, so two requests cannot both pass: the second is
  /// refused with "the tutor is already working on this class". While the desk's work is held,
  /// it is refused in the hold's words. The job stops when `stop` does, or as the desk quits.
  JobGuard begin(std::string class_id, std::string activity, std::string_view label,
                 const std::stop_token& stop = {});

  /// The activity of the class's running job.
  std::optional<std::string> working(std::string_view class_id) const;
  /// The position in the class's review of the finding that its job works on.
  std::optional<std::size_t> working_at(std::string_view class_id) const;
  /// Sets that position. Without a running job nothing changes.
  void focus(std::string_view class_id, std::optional<std::size_t> finding);

 private:
  friend JobGuard;

  struct Job {
    std::string activity;
    std::optional<std::size_t> focus;
  };

  void end(const std::string& class_id);

  WorkUnderWay& work_;
  mutable std::mutex mutex_;
  std::map<std::string, Job, std::less<>> jobs_;
};

}  // namespace reva::class_builder
