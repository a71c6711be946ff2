#pragma once

#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "agents/runner.hpp"
#include "agents/store/usage.hpp"
#include "storage/config.hpp"
#include "support/database.hpp"
#include "support/loopback.hpp"
#include "support/sandbox.hpp"

namespace reva::agents {

using enum RunnerId;
using Texts = std::vector<std::string>;
using store::CallStatus;
using test::Loopback;

/// A runner with a real ledger, whose log lines are kept.
class WithRunner : public test::WithDatabase {
 protected:
  static RunRequest request(RunnerId id, std::string model = "m1") {
    return {.route = {id, std::move(model), "tutor"}, .prompt = "Teach.", .system = "Be brief."};
  }

  RunResult run(const RunRequest& request, const std::optional<Route>& fallback = std::nullopt) {
    return runner.run(request, fallback, {});
  }

  std::string failure_of(const RunRequest& request,
                         const std::optional<Route>& fallback = std::nullopt) {
    return test::error_of([&] { run(request, fallback); });
  }

  /// Newest first.
  std::vector<store::CallSummary> calls() const { return store::recent(database); }
  store::CallSummary last_call() const { return calls().at(0); }

  const fs::path database = test::Desk::database_file();
  Guarded<Texts> said;
  Runner runner{.scratch = test::sandbox() / "scratch",
                .db = database,
                .feed = execution_log::Feed{[this](const execution_log::Reported& reported) {
                  said.lock()->push_back(reported.line);
                }}};
};

/// Points a hosted runner at a server, and gives it the key "sk-secret".
void serve(RunnerId runner, const Loopback& server);
/// A chat completion that says `content`, for 7 tokens in and 3 out.
Loopback::Reply completion(std::string_view content, std::string_view finish_reason = "stop");

}  // namespace reva::agents
