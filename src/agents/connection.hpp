#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

#include "agents/runner.hpp"
#include "agents/selection.hpp"

namespace reva::agents {

/// What to test. Whatever is absent comes from the desk's tutor, or is the named runner's default.
struct ConnectionTarget {
  std::optional<std::string> agent;
  std::optional<std::string> custom_bin;
  std::optional<std::string> model;
};

struct ConnectionTest {
  RunnerId runner = RunnerId::ClaudeCli;
  /// The model that was asked.
  std::string model;
  bool ok = false;
  std::string detail;
  std::uint64_t duration_ms = 0;
};
BOOST_DESCRIBE_STRUCT(ConnectionTest, (), (runner, model, ok, detail, duration_ms))

/// Makes one short call. A call that fails is a result; only an unknown runner is refused, and a
/// target that names no runner where the desk has no tutor yet, `desk` being `Selection::of_desk`.
ConnectionTest test_connection(const Runner& runner, const std::optional<Choice>& desk,
                               const ConnectionTarget& target, const std::stop_token& stop);

/// The failure of a connection test, as advice where we have some.
std::string connection_failure(RunnerId runner, const GenError& error);

}  // namespace reva::agents
