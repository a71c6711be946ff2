#include "builder/jobs.hpp"

#include <utility>

#include <fmt/core.h>

#include "base/error.hpp"

namespace reva::class_builder {
namespace {

/// The job as the learner reads it, where the desk says why something must wait for it.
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
  return "The tutor is " + fmt::format(fmt::runtime(phrase), label);
}

}  // namespace

JobGuard::JobGuard(JobGuard&& other) noexcept
    : jobs_(std::exchange(other.jobs_, nullptr)),
      class_id_(std::move(other.class_id_)),
      work_(std::move(other.work_)) {}

JobGuard::~JobGuard() { end(); }

void JobGuard::end() {
  if (auto* jobs = std::exchange(jobs_, nullptr)) jobs->end(class_id_);
  work_.reset();
}

JobGuard BuilderJobs::begin(std::string class_id, std::string activity, std::string_view label,
                            const std::stop_token& stop) {
  const std::lock_guard held{mutex_};
  if (jobs_.contains(class_id)) throw Refusal{"the tutor is already working on this class"};
  auto work = work_.begin({.what = doing(activity, label), .way_out = "stop it"}, stop);
  jobs_.emplace(class_id, Job{std::move(activity), std::nullopt});
  return JobGuard{*this, std::move(class_id), std::move(work)};
}

std::optional<std::string> BuilderJobs::working(std::string_view class_id) const {
  const std::lock_guard held{mutex_};
  const auto found = jobs_.find(class_id);
  if (found == jobs_.end()) return std::nullopt;
  return found->second.activity;
}

std::optional<std::size_t> BuilderJobs::working_at(std::string_view class_id) const {
  const std::lock_guard held{mutex_};
  const auto found = jobs_.find(class_id);
  if (found == jobs_.end()) return std::nullopt;
  return found->second.focus;
}

void BuilderJobs::focus(std::string_view class_id, std::optional<std::size_t> finding) {
  const std::lock_guard held{mutex_};
  if (const auto found = jobs_.find(class_id); found != jobs_.end()) found->second.focus = finding;
}

void BuilderJobs::end(const std::string& class_id) {
  const std::lock_guard held{mutex_};
  jobs_.erase(class_id);
}

}  // namespace reva::class_builder
