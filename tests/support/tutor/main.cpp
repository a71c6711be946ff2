/// A tutor that answers from files, for tests, screenshots and trying the desk without an account.
///
/// It works as the custom runner's command and, under the name "claude", as the default runner.
/// "requests.json" sorts a request into a kind by the first of its markers in the prompt, and
/// "answers/" holds the usual answer of each kind. If the folder "~/scripted-tutor" exists, every
/// request is appended to "calls.jsonl" in it, and files there change what happens:
///
///     KIND.N      the answer to the Nth request of that kind
///     KIND        the answer to the others
///     KIND.fail   an error to fail with
///     KIND.hold   no answer is given until this file is gone

#include <algorithm>
#include <cstdio>
#include <span>
#include <thread>

#include <fcntl.h>
#include <fmt/core.h>

#include "base/descriptor.hpp"
#include "base/env.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/json.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"

namespace reva::test {
namespace {

using namespace std::string_view_literals;

const fs::path own_folder = TUTOR_FOLDER;

std::string kind_of(std::string_view prompt) {
  // A correction quotes the request that it corrects, so the earliest marker decides.
  std::string kind = "unknown";
  auto earliest = prompt.npos;
  using Markers = std::map<std::string, std::string>;
  for (const auto& [name, marker] :
       json::read<Markers>(files::read(own_folder / "requests.json"))) {
    if (const auto at = prompt.find(marker); at < earliest) {
      earliest = at;
      kind = name;
    }
  }
  return kind;
}

/// Records the request, and returns how many of its kind there have now been.
std::size_t record(const fs::path& journal, const std::string& kind, std::string_view prompt) {
  const auto line = json::write(Json{{"kind", kind}, {"prompt", prompt}}) + '\n';
  const Descriptor file{::open(journal.c_str(), O_WRONLY | O_CREAT | O_APPEND, files::ordinary)};
  if (::write(file.get(), line.data(), line.size()) < 0) throw OsError{errno};
  const auto opening = fmt::format(R"({{"kind":"{}",)", kind);
  return text::split(files::read(journal), opening).size() - 1;
}

std::optional<std::string> scripted_answer(const std::string& kind, std::string_view prompt) {
  const auto script = fs::path{env::get("HOME").value_or("/")} / "scripted-tutor";
  if (!files::exists(script)) return std::nullopt;
  const auto turn = record(script / "calls.jsonl", kind, prompt);
  while (files::exists(script / (kind + ".hold"))) {
    std::this_thread::sleep_for(std::chrono::milliseconds{20});
  }
  if (const auto failure = files::try_read(script / (kind + ".fail"))) throw Refusal{*failure};
  if (auto answer = files::try_read(script / fmt::format("{}.{}", kind, turn))) return answer;
  return files::try_read(script / kind);
}

/// The items of the "- " list on the lines after `label`.
std::vector<std::string_view> list_after(std::string_view prompt, std::string_view label) {
  std::vector<std::string_view> items;
  for (const auto line : text::lines(text::split_once(prompt, label).value().second)) {
    if (!line.starts_with("- ")) break;
    items.push_back(line.substr(2));
  }
  return items;
}

/// The lesson that was sent, with a link to each source that it should cite.
std::string with_citations(std::string_view prompt) {
  std::string body{text::split_once(prompt, "\nLESSON_BODY:\n").value().second};
  for (const auto source : list_after(prompt, "(use exact URLs):\n")) {
    body += fmt::format("\n- Read on at <{}>.", text::words(source).front());
  }
  return body;
}

/// The usual reply, pointing at a heading that the open lesson has.
std::string chat_reply(std::string_view prompt) {
  Json reply = json::parse(files::read(own_folder / "answers/chat.json"));
  const auto headings = list_after(prompt, "<allowed_section_headings>\n");
  if (!lists::contains(headings, json::text_at(reply, "/section")))
    reply["section"] = headings.at(0);
  return json::write(reply);
}

std::string answer_to(std::string_view prompt) {
  const auto kind = kind_of(prompt);
  if (auto answer = scripted_answer(kind, prompt)) return *answer;
  if (kind == "citations") return with_citations(prompt);
  if (kind == "chat" || kind == "chat-correction") return chat_reply(prompt);
  for (const auto* extension : {".md", ".json"}) {
    if (auto answer = files::try_read(own_folder / "answers" / (kind + extension))) return *answer;
  }
  throw Refusal("the scripted tutor has no answer to a request of the kind \"{}\"", kind);
}

std::string standard_input() {
  std::string input;
  for (int c; (c = std::getchar()) != EOF;) input.push_back(static_cast<char>(c));
  return input;
}

void run(std::span<char* const> arguments) {
  if (!lists::contains(arguments, "stream-json"sv)) {
    return fmt::print("{}", answer_to(arguments.back()));
  }
  const Json envelope{{"type", "result"},
                      {"subtype", "success"},
                      {"is_error", false},
                      {"result", answer_to(standard_input())}};
  fmt::print("{}\n", json::write(envelope));
}

}  // namespace
}  // namespace reva::test

int main(int count, char** arguments) {
  try {
    reva::test::run({arguments, static_cast<std::size_t>(count)});
    return 0;
  } catch (const std::exception& failure) {
    fmt::print(stderr, "{}\n", failure.what());
    return 1;
  }
}
