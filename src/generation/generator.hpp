#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "agents/runner.hpp"
#include "agents/selection.hpp"
#include "generation/payload.hpp"
#include "research/researcher.hpp"

namespace reva::generator {

/// How one call is made.
struct CallSettings {
  agents::Choice agent;
  std::chrono::seconds timeout{300};
  std::stop_token stop;
  /// Whether the agent may search the web itself.
  bool web = false;
  /// Whether the answer is wanted as prose. Otherwise it is JSON.
  bool prose = false;
};

template <class T>
struct Answered {
  T value;
  /// The short name of the runner that answered.
  std::string runner;
};

/// The front of everything that the desk asks an agent to write. Every answer has been scrubbed.
/// A task works on a `scoped` copy; calls block, and throw `GenError` or `Stopped`.
class Generator {
 public:
  Generator(agents::Runner runner, agents::Selection selection, research::Researcher researcher);

  /// A copy whose calls are recorded under `scope`. It keeps the selection of this moment, where a
  /// plain copy follows the desk's.
  [[nodiscard]] Generator scoped(std::string_view scope) const;
  /// The desk's selection, for work that has no class to choose its agent.
  agents::Choice current_choice() const { return selection_.current(); }

  const research::Researcher& researcher() const { return researcher_; }
  void say(std::string_view line) const { runner_.feed.say(line); }
  const execution_log::Feed& feed() const { return runner_.feed; }

  agents::RunRequest provider_request(std::string_view prompt, const CallSettings& call) const;

  /// The answer as it was asked for, in JSON unless `call.prose` is set.
  std::string run_wire_for(std::string_view prompt, const CallSettings& call) const;
  /// Markdown, without a fence around all of it.
  std::string run_prose_for(std::string_view prompt, CallSettings call) const;

  /// A record. An answer that is not one gets one repair by the same agent.
  template <class T>
  T run_exact_for(std::string_view prompt, const CallSettings& call) const {
    T value{};
    run_exact(prompt, call, reader_into(value));
    return value;
  }

  /// Likewise, but a failed run moves to the fallback runner, which then does any repair too.
  template <class T>
  Answered<T> run_with_fallback_for(std::string_view prompt, const CallSettings& call) const {
    Answered<T> answered{};
    answered.runner = run_with_fallback(prompt, call, reader_into(answered.value));
    return answered;
  }

  /// What the calls are made for, as the ledger stores it.
  std::optional<std::string> owner_key;
  /// Sent with every request for JSON.
  std::optional<Json> schema;

 private:
  /// Keeps what it reads, or throws `GenError`.
  using Reader = std::function<void(std::string_view answer)>;

  template <class T>
  static Reader reader_into(T& value) {
    return [&value](std::string_view answer) { value = parse_json_payload<T>(answer); };
  }

  void run_exact(std::string_view prompt, const CallSettings& call, const Reader& read) const;
  std::string run_with_fallback(std::string_view prompt, const CallSettings& call,
                                const Reader& read) const;
  std::string repair_json_for(std::string_view prompt, std::string_view malformed,
                              const GenError& mismatch, const CallSettings& call) const;

  agents::Runner runner_;
  agents::Selection selection_;
  research::Researcher researcher_;
  std::string scope_ = "generation";
};

}  // namespace reva::generator

namespace reva {
using generator::Generator;
}
