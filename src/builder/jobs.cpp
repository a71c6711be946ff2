#include "builder/jobs.hpp"

#include <algorithm>
#include <utility>

#include <fmt/core.h>

#include "base/error.hpp"
#include "base/text.hpp"

namespace reva::class_builder {
namespace {

/// The job as the learner reads it, where the desk says why something must wait for it. The
/// class's name is the learner's, quoted as a refusal quotes what it was given.
std::string doing(std::string_view activity, std::string_view label) {
  static constexpr std::pair<std::string_view, std::string_view> phrases[] = {
      {"draft", "drafting “{}”"},
      {"review", "reviewing “{}”"},
      {"fix", "settling the review of “{}”"},
      {"sources", "checking the sources of “{}”"},
      {"bank", "writing the question bank of “{}”"},
      {"practice", "writing practice questions for “{}”"}};
  std::string_view phrase = "working on “{}”";
  for (const auto& [name, words] : phrases) {
    if (name == activity) phrase = words;
  }
  return "The tutor is " + fmt::format(fmt::runtime(phrase), text::quoted(label));
}

}  // namespace

JobGuard::JobGuard(JobGuard&& other) noexcept
    : jobs_(std::exchange(other.jobs_, nullptr)),
      on_(std::move(other.on_)),
      serial_(other.serial_),
      follows_(std::move(other.follows_)),
      work_(std::move(other.work_)) {}

JobGuard::~JobGuard() { end(); }

void JobGuard::end() {
  if (auto* jobs = std::exchange(jobs_, nullptr)) jobs->end(serial_);
  work_.reset();
  follows_.reset();
}

void JobGuard::focus(std::optional<std::size_t> finding) const {
  if (jobs_ != nullptr) jobs_->focus(serial_, finding);
}

JobGuard BuilderJobs::begin(JobClass on, std::string activity, std::string_view label,
                            const std::stop_token& stop) {
  const std::lock_guard held{mutex_};
  if (find(on) != nullptr) throw Refusal{"the tutor is already working on this class"};
  // The job's work stops with its request, with its class's deletion, and as the desk quits.
  std::stop_source cut;
  auto follows = std::make_unique<std::stop_callback<JobGuard::Cut>>(stop, JobGuard::Cut{cut});
  // No control of the builder's stops its work, so waiting for it is all the learner can do.
  auto work =
      work_.begin({.what = doing(activity, label), .way_out = std::nullopt}, cut.get_token());
  const auto serial = ++serials_;
  jobs_.push_back({.on = on, .serial = serial, .activity = std::move(activity), .cut = cut});
  return JobGuard{*this, std::move(on), serial, std::move(follows), std::move(work)};
}

const BuilderJobs::Job* BuilderJobs::find(const JobClass& on) const {
  const auto found = std::ranges::find(jobs_, on, &Job::on);
  return found == jobs_.end() ? nullptr : &*found;
}

std::optional<std::string> BuilderJobs::working(const JobClass& on) const {
  const std::lock_guard held{mutex_};
  const auto* job = find(on);
  if (job == nullptr) return std::nullopt;
  return job->activity;
}

std::optional<std::size_t> BuilderJobs::working_at(const JobClass& on) const {
  const std::lock_guard held{mutex_};
  const auto* job = find(on);
  if (job == nullptr) return std::nullopt;
  return job->focus;
}

std::optional<std::stop_source> BuilderJobs::end_with_class(const JobClass& on) {
  const std::lock_guard held{mutex_};
  const auto found = std::ranges::find(jobs_, on, &Job::on);
  if (found == jobs_.end()) return std::nullopt;
  auto cut = found->cut;
  jobs_.erase(found);
  return cut;
}

void BuilderJobs::focus(std::uint64_t serial, std::optional<std::size_t> finding) {
  const std::lock_guard held{mutex_};
  const auto found = std::ranges::find(jobs_, serial, &Job::serial);
  if (found != jobs_.end()) found->focus = finding;
}

void BuilderJobs::end(std::uint64_t serial) {
  const std::lock_guard held{mutex_};
  std::erase_if(jobs_, [&](const Job& job) { return job.serial == serial; });
}

}  // namespace reva::class_builder
