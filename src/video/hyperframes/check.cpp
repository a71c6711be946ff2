/*
 * Runs the HyperFrames check on a project and turns its JSON output into a `CheckReport`, which
 * other functions here render as texts. `check_with` starts the tool, `json_in` finds the JSON in
 * its output, and `read_check` gathers the sections into counts and a sorted, shortened list of
 * findings. `blocking` is the shared test of what holds a video up: it decides which findings
 * outlive the shortening and which ones the text functions list.
 */
#include "video/hyperframes/check.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/core.h>

#include "base/text.hpp"
#include "video/failed.hpp"
#include "video/frames/page_text.hpp"

namespace reva::video::hyperframes {

namespace {

constexpr std::array sections{"lint", "runtime", "layout", "motion", "contrast"};
constexpr std::size_t report_bytes = 16 * 1024 * 1024;
constexpr std::size_t kept_findings = 20;

// Gives 0 for a missing, fractional or negative count, so that a bad value can't wrap round to a
// huge unsigned total.
std::uint64_t counted(const Json& section, const char* key) {
  const auto found = section.find(key);
  if (found == section.end() || !found->is_number_integer()) return 0;
  if (found->is_number_unsigned()) return found->get<std::uint64_t>();
  const auto value = found->get<std::int64_t>();
  return value < 0 ? 0 : static_cast<std::uint64_t>(value);
}

// A missing key and a value that isn't a string both read as empty text, so a malformed finding is
// still kept.
std::string text_of(const Json& finding, const char* key) {
  if (!finding.is_object()) return {};
  const auto found = finding.find(key);
  return found != finding.end() && found->is_string() ? found->get<std::string>() : std::string{};
}

Finding finding_of(const char* area, const Json& element) {
  Finding out{.area = area,
              .code = text_of(element, "code"),
              .severity = text_of(element, "severity"),
              .message = text_of(element, "message")};
  if (auto selector = text_of(element, "selector"); !selector.empty())
    out.selector = std::move(selector);
  if (element.is_object()) {
    const auto time = element.find("time");
    if (time != element.end() && time->is_number()) out.time = time->get<double>();
  }
  return out;
}

// Any severity other than these two exact words, an empty one included, sorts last.
int rank(const Finding& finding) {
  if (finding.severity == "error") return 0;
  if (finding.severity == "warning") return 1;
  return 2;
}

// Half-open, so a moment where one frame ends and the next starts belongs to the next. No time
// means not within.
bool within(const std::optional<double>& time, double start, double end) {
  return time && *time >= start && *time < end;
}

}  // namespace

// Skips whatever is printed before the first brace. That brace must open the report and nothing
// but white space may follow it, or the parse fails and nothing is returned.
std::optional<Json> json_in(std::string_view output) {
  const auto open = output.find('{');
  if (open == std::string_view::npos) return std::nullopt;
  const auto body = text::trim_end(output.substr(open));
  // The last argument turns exceptions off: bad JSON comes back as a discarded value.
  auto value = Json::parse(body.begin(), body.end(), nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::optional<CheckReport> read_check(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto ok = value.find("ok");
  if (ok == value.end() || !ok->is_boolean()) return std::nullopt;
  CheckReport report{.ok = ok->get<bool>()};
  bool any_section = false;
  for (const char* name : sections) {
    const auto section = value.find(name);
    if (section == value.end() || !section->is_object()) continue;
    any_section = true;
    // The totals come from the section's own counts, so they stay whole when the list of findings
    // is shortened below.
    report.errors += counted(*section, "errorCount");
    report.warnings += counted(*section, "warningCount");
    const auto findings = section->find("findings");
    if (findings == section->end() || !findings->is_array()) continue;
    for (const auto& element : *findings) report.findings.push_back(finding_of(name, element));
  }
  // A failed check prints {"ok": false, "error": ...}: that is no report of the composition.
  if (!report.ok && !any_section) return std::nullopt;
  // A stable sort keeps the order of sections and of findings within each severity.
  std::stable_sort(report.findings.begin(), report.findings.end(),
                   [](const Finding& a, const Finding& b) { return rank(a) < rank(b); });
  std::vector<Finding> kept;
  for (std::size_t i = 0; i < report.findings.size(); ++i) {
    // Past the first 20 only blocking findings stay: of 30 plain warnings 20 are kept, of 25
    // errors all 25. The sort has to come first, so that errors take the early places.
    if (i < kept_findings || blocking(report.findings[i]))
      kept.push_back(std::move(report.findings[i]));
  }
  report.findings = std::move(kept);
  return report;
}

// Some codes block whatever their severity, so a finding marked as a warning can still block.
bool blocking(const Finding& finding) {
  return finding.severity == "error" || finding.code == "placeholder_media_url" ||
         finding.code == "inaccessible_media_url" || finding.code == "system_font_will_alias" ||
         finding.code == "font_family_without_font_face";
}

CheckReport check_with(const tools::Toolchain& toolchain, const fs::path& project,
                       const std::vector<std::string>& options,
                       const agents::job::StopReceiver& stop, const agents::job::Sink& sink) {
  std::vector<std::string> arguments{".", "--json"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  auto made = spec(toolchain, "check", project, std::move(arguments),
                   {run::Seconds{300}, run::Seconds{180}});
  // Standard output is kept up to this size for parsing instead of being shown. A report cut off
  // there won't parse, which the truncation test below explains to the caller.
  made.keep_stdout = report_bytes;
  made.show_stdout = false;
  const auto ran = start(made, stop, sink);
  // A stopped run fails before its output is read, so a partial report is never used.
  if (ran.stopped) throw Failed(ran.failure("HyperFrames check"), ran.stopped, ran.code);
  // The exit code isn't tested before this: output that reads as a report is returned whatever the
  // code, and the code goes only into the failures.
  if (const auto value = json_in(ran.stdout_text)) {
    if (auto report = read_check(*value)) {
      report->elapsed_ms = elapsed_ms(ran);
      return *report;
    }
  }
  if (ran.truncated)
    throw Failed("HyperFrames check wrote a report too large to read.", std::nullopt, ran.code);
  throw Failed("HyperFrames check gave no report. " + ran.failure("HyperFrames check"),
               std::nullopt, ran.code);
}

std::vector<std::string> blocking_texts(const CheckReport& report) {
  std::vector<std::string> out;
  for (const auto& finding : report.findings) {
    if (!blocking(finding)) continue;
    // The full stops go first so that the time can follow the sentence: "Text overflows." at 4.5 s
    // becomes "Text overflows (at 4.5 s)".
    auto message = finding.message;
    while (message.ends_with('.')) message.pop_back();
    if (finding.time) message += fmt::format(" (at {:.1f} s)", *finding.time);
    out.push_back(std::move(message));
  }
  return out;
}

// Gives the bare messages for one frame. An index past the end gives an empty list, and a finding
// without a time is left out.
std::vector<std::string> blocking_messages_in(const CheckReport& report,
                                              const std::vector<frames::FrameTime>& times,
                                              std::size_t index) {
  std::vector<std::string> out;
  if (index >= times.size()) return out;
  const auto& frame = times[index];
  for (const auto& finding : report.findings) {
    if (blocking(finding) && within(finding.time, frame.start, frame.end()))
      out.push_back(finding.message);
  }
  return out;
}

// Lists every blocking finding of the report once, unlike `blocking_messages_in`. One without a
// time, or outside all the frames, keeps its message without a frame prefix.
std::vector<std::string> blocking_by_frame(const CheckReport& report,
                                           const std::vector<Placed>& frames) {
  std::vector<std::string> out;
  for (const auto& finding : report.findings) {
    if (!blocking(finding)) continue;
    // Takes the first frame that holds the moment, so with overlapping frames the order of
    // `frames` decides.
    const auto frame = std::find_if(frames.begin(), frames.end(), [&](const Placed& placed) {
      return within(finding.time, placed.start, placed.start + placed.duration);
    });
    out.push_back(frame == frames.end() ? finding.message
                                        : "frame " + frame->id + ": " + finding.message);
  }
  return out;
}

}  // namespace reva::video::hyperframes
