#pragma once

#include "agents/cli/agent.hpp"

/// Gemini CLI answers with one JSON report: the reply, the session and what each model used. When
/// it fails, the report goes to standard error after its warnings, and holds the error instead.
namespace reva::agents::adapters {

Invocation gemini_invocation(const CliCall& call);
AdapterResult gemini_answer(const CliCall& call, const process::Captured& run);
/// Gemini CLI cannot be told to keep no transcript; it keeps each call under a project of its own
/// in its home, named after the call's folder. This removes that project's folders, however the
/// call ended.
void forget_gemini_call(const fs::path& folder);
/// The same for every call whose folder lay in `scratch`, which a desk that was killed mid-call
/// left behind. Gives how many projects it removed.
std::size_t forget_gemini_calls_in(const fs::path& scratch);

/// The JSON report at the end of the output, or null. An answer that is itself JSON is none.
Json gemini_report(std::string_view output);
/// The usage that a report's figures give, or the estimate where it has none.
Usage gemini_usage(const Json& report, const RunRequest& request, std::string_view answer);

}  // namespace reva::agents::adapters
