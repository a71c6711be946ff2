#include "agents/api/api.hpp"

#include <future>

#include "base/scope_exit.hpp"
#include "fixture.hpp"
#include "support/database.hpp"

namespace reva::agents {
namespace {

using namespace std::chrono_literals;
using namespace testing;

class Hosted : public WithRunner {
 protected:
  Hosted() {
    for (const auto id : all_runners()) {
      if (kind(id) != RunnerKind::Cli) serve(id, server);
    }
  }

  void answer(Loopback::Reply next) { reply.replace(std::move(next)); }
  Loopback::Request sent() const { return server.requests().back(); }

  Guarded<Loopback::Reply> reply{completion(R"({"ok":true})")};
  Loopback server{[this](const Loopback::Request& received) -> Loopback::Reply {
    if (received.path == "/api/show") return {.body = R"({"capabilities":["completion"]})"};
    if (received.method != "GET") return reply.copy();
    return {.body = R"({"data":[{"id":"gift","pricing":{"prompt":"0","completion":0}}]})"};
  }};
};

TEST_F(Hosted, EachChatCompletionRunnerHasItsOwnPathAndBody) {
  const std::string usual = R"({"max_tokens":16384})";
  const std::tuple<RunnerId, std::string, std::string> cases[]{
      {DeepseekApi, "/chat/completions", R"({"max_tokens":16384,"thinking":{"type":"disabled"}})"},
      {OpenaiApi, "/v1/chat/completions", R"({"max_completion_tokens":16384,"store":false})"},
      {OpenrouterApi, "/api/v1/chat/completions",
       R"({"max_tokens":16384,"usage":{"include":true}})"},
      {GroqApi, "/openai/v1/chat/completions", usual},
      {MistralApi, "/v1/chat/completions", usual},
      {OllamaApi, "/v1/chat/completions", usual}};
  for (const auto& [id, path, own_members] : cases) {
    SCOPED_TRACE(label(id));
    const auto result = run(request(id, "m1:free"));
    Json body = json::parse(R"({"model":"m1:free","stream":false,
        "response_format":{"type":"json_object"},"messages":[{"role":"system","content":"Be brief."},
        {"role":"user","content":"Teach.\nReturn the requested JSON object, without markdown fences."}]})");
    body.update(json::parse(own_members));
    EXPECT_EQ(sent().method + " " + sent().target, "POST " + path);
    EXPECT_EQ(json::parse(sent().body), body);
    EXPECT_EQ(sent().headers["content-type"], "application/json");
    EXPECT_EQ(sent().headers["authorization"], id == OllamaApi ? "" : "Bearer sk-secret");
    EXPECT_EQ(sent().headers["x-title"], id == OpenrouterApi ? "Vellacord Reva" : "");

    EXPECT_EQ(json::write(result.json), R"({"ok":true})");
    const auto row = last_call();
    EXPECT_EQ(std::tie(row.model, row.input_tokens, row.output_tokens),
              std::tuple("m1-dated", 7U, 3U));
    EXPECT_EQ(row.metered, id != OllamaApi);
    EXPECT_EQ(row.cost_usd, id == OllamaApi ? std::optional{0.0} : std::nullopt);
  }
}

TEST_F(Hosted, AnthropicSpeaksItsOwnDialect) {
  answer({.body = R"({"content":[{"type":"text","text":"a"},{"type":"thinking","text":"no"},
      {"type":"text","text":"b"}],"usage":{"input_tokens":10,"output_tokens":4,
      "cache_read_input_tokens":100,"cache_creation_input_tokens":5}})"});
  EXPECT_EQ(run(request(AnthropicApi)).text, "a\nb");
  EXPECT_EQ(sent().target, "/v1/messages");
  EXPECT_THAT(sent().headers, IsSupersetOf({Pair("x-api-key", "sk-secret"),
                                            Pair("anthropic-version", "2023-06-01")}));
  EXPECT_EQ(json::parse(sent().body), json::parse(R"({"model":"m1","max_tokens":16384,
      "system":"Be brief.","messages":[{"role":"user",
      "content":"Teach.\nReturn the requested JSON object without markdown fences."}]})"));
  const auto row = last_call();
  EXPECT_EQ(std::tie(row.input_tokens, row.cached_tokens, row.cache_write_5m_tokens),
            std::tuple(115U, 100U, 5U));
}

TEST_F(Hosted, GoogleSpeaksItsOwnDialect) {
  test::set_env("GOOGLE_API_KEY", "  ");
  test::set_env("GEMINI_API_KEY", "other");
  answer(
      {.body = R"({"candidates":[{"content":{"parts":[{"text":"hm","thought":true},{"text":"a"}]}}],
      "usageMetadata":{"promptTokenCount":9,"candidatesTokenCount":50,"thoughtsTokenCount":200}})"});
  EXPECT_EQ(run(request(GoogleApi, "models/models/../a?b")).text, "a");
  EXPECT_EQ(sent().target, "/v1beta/models/..%2Fa%3Fb:generateContent");
  EXPECT_EQ(sent().headers["x-goog-api-key"], "other");
  EXPECT_EQ(json::parse(sent().body), json::parse(R"({
      "contents":[{"role":"user","parts":[{"text":"Teach."}]}],
      "systemInstruction":{"parts":[{"text":"Be brief."}]},
      "generationConfig":{"maxOutputTokens":16384,"responseMimeType":"application/json"}})"));
  EXPECT_EQ(last_call().output_tokens, 250U);
}

TEST_F(Hosted, AConversationWithToolsGoesOutAndComesBack) {
  answer({.body = R"({"choices":[{"message":{"content":null,"tool_calls":[{"function":{}},
      {"function":{"name":"find","arguments":"oops"}},
      {"id":"c","function":{"name":"read","arguments":"{\"n\":1}"}}]}}]})"});
  auto asked = request(GroqApi);
  asked.tools = {{"find", "Searches.", Json::object()}};
  asked.messages = {{"assistant", "", {}, {{"c0", "find", {{"q", "x"}}}}}, {"tool", "found", "c0"}};
  EXPECT_EQ(json::write(run(asked).tool_calls),
            R"([{"id":"call_1","name":"find","args":{}},{"id":"c","name":"read","args":{"n":1}}])");
  EXPECT_TRUE(last_call().tokens_estimated);
  EXPECT_EQ(json::parse(sent().body),
            json::parse(R"({"model":"m1","max_tokens":16384,"stream":false,
      "tool_choice":"auto","tools":[{"type":"function",
        "function":{"name":"find","description":"Searches.","parameters":{}}}],
      "messages":[{"role":"assistant","content":"","tool_calls":[{"id":"c0","type":"function",
        "function":{"name":"find","arguments":"{\"q\":\"x\"}"}}]},
        {"role":"tool","tool_call_id":"c0","content":"found"}]})"));

  asked.route.runner = AnthropicApi;
  EXPECT_EQ(failure_of(asked),
            "provider API error: Anthropic API does not expose application tool calls");
}

TEST_F(Hosted, EveryFailureHasItsTextAndItsRow) {
  const std::string api = "provider API error: ";
  const std::string unusable = "provider returned an unusable response (m1-dated): ";
  const auto complaint = [](int status, const std::string& message) {
    return Loopback::Reply{status, json::write(Json{{"error", {{"message", message}}}})};
  };
  const std::tuple<RunnerId, Loopback::Reply, std::string> cases[]{
      {GroqApi, complaint(429, "slow down"), api + "Groq API 429 Too Many Requests: slow down"},
      {OpenaiApi, complaint(401, "sk-secret is wrong"),
       api + "OpenAI API 401 Unauthorized: [key hidden] is wrong"},
      {OpenaiApi, complaint(400, std::string(395, 'x') + "sk-secret"),
       api + "OpenAI API 400 Bad Request: " + std::string(395, 'x') + "[key "},
      // Cut before its mask, the password's first digits would read as a port.
      {OpenaiApi, complaint(400, std::string(376, 'x') + " at http://learner:47110Sec@proxy:3128"),
       api + "OpenAI API 400 Bad Request: " + std::string(376, 'x') + " at http://learner:***@p"},
      {MistralApi, {200, R"({"error":{}})"}, api + "Mistral API 200 OK: provider request failed"},
      {GoogleApi,
       {502, "<html>"},
       api + "Google Gemini API returned an unreadable response (502 Bad Gateway)"},
      {AnthropicApi,
       {200, R"({"content":[{"ty)"},
       api + "Anthropic API returned an unreadable response (200 OK)"},
      {DeepseekApi, complaint(429, "unread"),
       api + "DeepSeek 429 Too Many Requests: rate limit reached; wait before retrying"},
      {DeepseekApi, complaint(200, "unread"), api + "provider returned an error response"},
      {DeepseekApi,
       {200, "<html>"},
       "could not parse agent output: DeepSeek returned an unreadable response"},
      {GroqApi, completion("Half an ans", "length"),
       unusable + "The model reached its output limit (3 completion tokens) before finishing. "
                  "Retry with a "
                  "model that can complete this task within the output budget."},
      {GroqApi, completion(" "),
       unusable +
           "The model returned no answer or tool calls (3 completion tokens). Retry or choose "
           "another saved model."},
      {GoogleApi,
       {200, R"({"modelVersion":"m1-dated","promptFeedback":{"blockReason":"OTHER"}})"},
       unusable +
           "The provider declined this request. Review the task or choose another saved model."}};
  for (const auto& [id, given, message] : cases) {
    answer(given);
    EXPECT_EQ(failure_of(request(id)), message);
    const auto row = last_call();
    EXPECT_EQ(row.error_kind, message.starts_with(api) ? "provider-failed" : "invalid-response");
    EXPECT_EQ(row.output_tokens.has_value(), message.starts_with(unusable)) << message;
  }
}

// A provider that answers too late has run out of the call's time, as a program does: a model on
// this machine that is still loading is told so.
TEST_F(Hosted, RunningOutOfTimeIsATimeOut) {
  std::promise<void> release;
  const std::shared_future released = release.get_future().share();
  Loopback slow{[released](const Loopback::Request& received) -> Loopback::Reply {
    if (received.path.starts_with("/openai")) released.wait();
    return {.stream = [released](const auto& send) { send("{"), released.wait(); }};
  }};
  const ScopeExit let_go{[&] { release.set_value(); }};
  serve(GroqApi, slow);
  serve(MistralApi, slow);

  auto asked = request(GroqApi);
  asked.timeout = 50ms;
  EXPECT_EQ(failure_of(asked), "agent timed out after 50ms");
  EXPECT_EQ(last_call().error_kind, "timeout");

  asked.route.runner = MistralApi;
  asked.timeout = 2s;
  EXPECT_THAT(failure_of(asked), EndsWith("Mistral API returned an unreadable response (200 OK)"));
}

TEST_F(Hosted, AFloodingProviderIsCutOffWithoutWaitingForTheEnd) {
  std::promise<void> release;
  const std::shared_future released = release.get_future().share();
  Loopback flooding{[released](const Loopback::Request&) -> Loopback::Reply {
    return {.stream = [released](const auto& send) {
      const std::string megabyte(1 << 20, ' ');
      send(R"({"choices":[{"message":{"content":"ok"}}]})");
      for (int sent = 0; sent < 20; ++sent) send(megabyte);
      released.wait();
    }};
  }};
  const ScopeExit let_go{[&] { release.set_value(); }};
  for (const auto id : {DeepseekApi, MistralApi}) {
    serve(id, flooding);
    auto asked = request(id);
    asked.timeout = 30s;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THAT(failure_of(asked), HasSubstr("unreadable response"));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
    EXPECT_EQ(last_call().status, CallStatus::Failed);
  }
}

TEST_F(Hosted, NothingIsSentWithoutAUsableKey) {
  test::set_env("GROQ_API_KEY", "sk-secret\r\nX-Evil: 1");
  test::unset_env("OPENROUTER_API_KEY");
  test::unset_env("DEEPSEEK_API_KEY");
  EXPECT_THAT(failure_of(request(GroqApi)),
              AllOf(HasSubstr("control character"), Not(HasSubstr("sk-"))));
  EXPECT_THAT(failure_of(request(OpenrouterApi)),
              EndsWith("OpenRouter needs an API key. Add it under My own API key."));
  EXPECT_THAT(failure_of(request(DeepseekApi)), HasSubstr("DeepSeek API key is not configured."));
  EXPECT_THAT(server.requests(), IsEmpty());
}

TEST_F(Hosted, OpenRouterRunsOnlyFreeModelsUntilToldOtherwise) {
  for (const auto* free : {"gift", "openrouter/free", "any:free"})
    run(request(OpenrouterApi, free));
  test::store_setting(db, "openrouter_free_only", "False");
  EXPECT_THAT(failure_of(request(OpenrouterApi, "paid")), HasSubstr("set to free models only"));
  EXPECT_THAT(server.requests(), SizeIs(4)) << "one listing and three calls";
  db::set_config(db, "openrouter_free_only", "false");
  run(request(OpenrouterApi, "paid"));

  answer({.body = R"({"model":"any:free","choices":[{"message":{"content":"a"}}]})"});
  run(request(OpenrouterApi, "gift"));
  EXPECT_FALSE(json::parse(sent().body).contains("response_format"));
  EXPECT_FALSE(last_call().metered);
  EXPECT_EQ(last_call().cost_usd, 0);
}

TEST(RequestBody, AsksOpenRouterForTheLeastReasoning) {
  const std::string capped =
      R"({"supported_efforts":["none","high","low"],"mandatory":true,"supports_max_tokens":true})";
  const std::tuple<std::string, std::uint32_t, std::string> cases[]{
      {R"({"supported_efforts":["low","none"]})", 4096, R"({"effort":"none"})"},
      {capped, 4096, R"({"max_tokens":2048})"},
      {capped, 4095, R"({"effort":"low"})"},
      {R"({"supported_efforts":null})", 4096, R"({"effort":"low"})"},
      {R"({"mandatory":true})", 4096, "null"},
      {"{}", 4096, R"({"enabled":false})"}};
  for (const auto& [controls, budget, asked] : cases) {
    const Json body = api::body({.route = {OpenrouterApi, "m1"}, .max_output_tokens = budget},
                                models::ModelOption{.reasoning = json::parse(controls)});
    EXPECT_EQ(json::write(json::at(body, "/reasoning")), asked) << controls;
  }
}

TEST(RequestBody, HoldsOllamaToASchemaUnlessItHasTools) {
  RunRequest request{.route = {OllamaApi, "m1"}, .schema = json::parse(R"({"type":"object"})")};
  EXPECT_EQ(
      json::write(api::body(request, {})["response_format"]),
      R"({"json_schema":{"name":"vellacord_output","schema":{"type":"object"},"strict":true},)"
      R"("type":"json_schema"})");
  request.tools = {{"find"}};
  EXPECT_FALSE(api::body(request, {}).contains("temperature"));
}

}  // namespace
}  // namespace reva::agents
