#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.hpp"

namespace reva::test {

/// Installs the scripted tutor in the sandbox as the desk's default runner. Unless it is told
/// otherwise it writes one good lesson, whatever the topic, and answers chat and connection tests.
/// The kinds of request are those of tutor/requests.json.
class Tutor {
 public:
  Tutor();

  /// Its path, which also serves as the command of the custom runner.
  static fs::path program();
  /// One of its usual answers, such as "lesson.md".
  static std::string usual(std::string_view file);

  void answer(std::string_view kind, std::string_view text);
  /// For the `turn`th request of that kind only, counted from 1.
  void answer(std::string_view kind, std::size_t turn, std::string_view text);
  void fail(std::string_view kind, std::string_view error);
  /// Leaves such requests unanswered.
  void hold(std::string_view kind);
  /// Ends a `hold` or a `fail`.
  void release(std::string_view kind);
  /// Ends a `hold` alone, so that a held request then meets its `fail`.
  void let_go(std::string_view kind);

  /// The kind of each request so far, in order.
  std::vector<std::string> calls() const;
  std::vector<std::string> prompts(std::string_view kind) const;

 private:
  fs::path script_;
};

}  // namespace reva::test
