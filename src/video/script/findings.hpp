#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "video/script/check.hpp"

/// What the parts of the plan's check share: the findings they collect, and the rules of the
/// script's lines and of the storyboard's frames.
namespace reva::video::script::checking {

inline constexpr std::string_view repeats_check =
    "repeats words from the lesson's knowledge check, which never appears in a video; say it "
    "another way or drop it.";

/// Collects findings, and remembers whether the knowledge check was quoted anywhere.
class Findings {
 public:
  explicit Findings(const CheckContext& context) : context_(context) {}

  void add(std::optional<std::string> at, std::string message) {
    found_.push_back({std::move(at), std::move(message)});
  }
  void writing_of(std::string_view text, std::string_view part,
                  const std::optional<std::string>& at) {
    if (auto finding = writing(text)) add(at, fmt::format("{} {}.", part, *finding));
  }
  bool quotes(std::string_view text) const { return context_.check.quoted_in(text); }
  void quote_of(std::string_view text, std::string_view message,
                const std::optional<std::string>& at) {
    if (!quotes(text)) return;
    quoted_ = true;
    add(at, std::string{message});
  }
  void quoted() { quoted_ = true; }

  bool any_quote() const { return quoted_; }
  std::vector<Problem> take() { return std::move(found_); }
  bool empty() const { return found_.empty(); }

 private:
  const CheckContext& context_;
  std::vector<Problem> found_;
  bool quoted_ = false;
};

/// The chapters in the order the lines take them, a chapter again for each new run.
std::vector<std::string> check_lines(const VideoScript& script, const CheckContext& context,
                                     Findings& findings);
void check_frames(const Plan& plan, const CheckContext& context, Findings& findings);

}  // namespace reva::video::script::checking
