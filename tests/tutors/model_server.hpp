#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/loopback.hpp"

namespace reva::test {

/// Stands in for the providers behind the real tutor programs, with just enough of each API: the
/// Anthropic messages API, streamed as Claude Code asks for it; OpenAI's Responses API for Codex,
/// whose WebSocket upgrade it refuses at once so that Codex falls back to HTTP without waiting;
/// and the Gemini API. The scripted tutor (support/tutor.hpp) writes every answer from the prompt
/// that the program passed on, so its answers, holds and journal work here as well.
class ModelServer {
 public:
  enum class Mood {
    Answering,
    /// Every key is refused with 401.
    RefusingKeys,
    /// 429: too many requests a minute, which clear by themselves.
    RateLimited,
    /// 429: the plan's usage is spent until its window resets.
    OutOfPlan,
  };

  /// Before its first answer, Gemini looks at its folder with a tool and says so.
  static constexpr std::string_view preamble = "Let me look at the folder first.";

  ModelServer();

  std::string origin() const { return http_.origin(); }
  void be(Mood mood) { mood_ = mood; }
  /// Refuses the next `requests` to the Anthropic API with a per-minute 429 that clears in a
  /// second, then answers as its mood says.
  void limit_briefly(std::size_t requests) { brief_limits_ = requests; }
  /// What was asked so far, each as its method and path.
  std::vector<std::string> asked() const;
  /// The model named in the last request to Gemini's main conversation.
  std::string gemini_model() const;
  /// Whether a program offered the model a tool of this name.
  bool offered(std::string_view tool) const;
  /// How often Gemini was made to speak before its tool call.
  std::size_t preambles() const { return preambles_; }

 private:
  Loopback::Reply reply(const Loopback::Request& request) const;

  std::atomic<Mood> mood_ = Mood::Answering;
  mutable std::atomic<std::size_t> preambles_ = 0;
  mutable std::atomic<std::size_t> brief_limits_ = 0;
  Loopback http_;
};

}  // namespace reva::test
