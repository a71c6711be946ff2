/*
 * Steers the scripted tutor by files in a folder that both know, and reads back the journal that
 * it keeps there. The tutor looks at these files at each request, so a change counts without
 * restarting anything.
 */
#include "support/tutor.hpp"

#include <fmt/core.h>

#include "base/json.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"
#include "support/sandbox.hpp"

namespace reva::test {
namespace {

struct Call {
  std::string kind;
  std::string prompt;
};
// Names the fields for `json::read`, so they have to match the keys that the tutor writes.
BOOST_DESCRIBE_STRUCT(Call, (), (kind, prompt))

std::vector<Call> journal(const fs::path& script) {
  const auto written = files::try_read(script / "calls.jsonl").value_or("");
  // "A\nB\nhal" splits into three pieces, of which A and B are kept. A journal that does not exist
  // yet gives no calls.
  auto lines = text::split(written, "\n");
  // What follows the last line break is still being written.
  lines.pop_back();
  return lists::map(lines, json::read<Call>);
}

}  // namespace

Tutor::Tutor() : script_(home() / "scripted-tutor") {
  files::make_folders(script_);
  install_script("claude", fmt::format(R"(exec '{}' "$@")", program().string()));
}

fs::path Tutor::program() { return build_folder() / "scripted-tutor"; }

std::string Tutor::usual(std::string_view file) {
  return files::read(source_folder() / "tests/support/tutor/answers" / file);
}

void Tutor::answer(std::string_view kind, std::string_view text) {
  files::write_whole(script_ / kind, text);
}

// This file is looked for before the plain one. The count runs over the whole journal, so requests
// made before this call count too.
void Tutor::answer(std::string_view kind, std::size_t turn, std::string_view text) {
  files::write_whole(script_ / fmt::format("{}.{}", kind, turn), text);
}

// The tutor looks for this file before any answer, so a failure wins over an answer for the same
// kind.
void Tutor::fail(std::string_view kind, std::string_view error) {
  files::write_whole(script_ / fmt::format("{}.fail", kind), error);
}

// A request is journalled before it is held, so `calls` already shows it while it waits.
void Tutor::hold(std::string_view kind) {
  files::write_whole(script_ / fmt::format("{}.hold", kind), "");
}

void Tutor::release(std::string_view kind) {
  files::remove(script_ / fmt::format("{}.hold", kind));
  files::remove(script_ / fmt::format("{}.fail", kind));
}

void Tutor::let_go(std::string_view kind) { files::remove(script_ / fmt::format("{}.hold", kind)); }

std::vector<std::string> Tutor::calls() const { return lists::map(journal(script_), &Call::kind); }

std::vector<std::string> Tutor::prompts(std::string_view kind) const {
  const auto wanted = [&](const Call& call) { return call.kind == kind; };
  return lists::map(lists::filter(journal(script_), wanted), &Call::prompt);
}

}  // namespace reva::test
