/*
 * Answers HTTP requests in the shapes of three model APIs, with text written by the scripted
 * tutor. ModelServer::reply first settles what needs no body: the greeting, upgrades, unknown
 * routes, brief limits and moods that refuse. Only then does it parse the body and pass it to the
 * handler for that API. A handler joins the user's text into one prompt, runs the tutor on it and
 * wraps the result as JSON or as an event stream. The queries at the end work from the requests
 * that http_ has kept.
 */
#include "model_server.hpp"

#include <chrono>
#include <ctime>

#include <fmt/core.h>

#include "base/json.hpp"
#include "base/text.hpp"
#include "support/tutor.hpp"
#include "system/processes/process.hpp"

namespace reva::test {
namespace {

using Reply = Loopback::Reply;
using Mood = ModelServer::Mood;
using Headers = std::map<std::string, std::string>;
using Events = std::vector<std::pair<std::string, Json>>;

enum class Api { Anthropic, OpenAi, Gemini };

Reply json_reply(int status, const Json& body, Headers headers = {}) {
  return {.status = status, .body = json::write(body), .headers = std::move(headers)};
}

/// Server-sent events; Gemini's carry no names.
Reply event_stream(const Events& events) {
  std::string body;
  for (const auto& [name, data] : events) {
    if (!name.empty()) body += fmt::format("event: {}\n", name);
    // The blank line closes the event. The JSON has to come out on a single line, because a line
    // break inside it would begin a new field of the stream.
    body += fmt::format("data: {}\n\n", json::write(data));
  }
  return {.body = std::move(body), .content_type = "text/event-stream"};
}

// Estimates one token for every four bytes, rounded up: 4 bytes give 1, 5 bytes give (5 + 3) / 4 =
// 2, and an empty text gives 0.
std::uint64_t tokens_in(std::string_view text) { return (text.size() + 3) / 4; }

/// All that was said on the learner's side, the program's own context included, one part a line.
std::string said_by_user(const Json& items, std::string_view parts_key) {
  std::vector<std::string> said;
  for (const auto& item : items) {
    if (json::text_at(item, "/role") != "user") continue;
    // The key differs by API: Gemini keeps its parts under "parts", the other two under "content".
    // The value may be a plain string or a list of parts, and both are gathered.
    const auto& parts = json::at(item, fmt::format("/{}", parts_key));
    if (parts.is_string()) said.push_back(parts.get<std::string>());
    for (const auto& part : json::items_at(parts, "")) {
      // A part without text of its own, such as a Gemini functionResponse, adds nothing to the
      // prompt.
      if (auto words = json::text_at(part, "/text")) said.push_back(std::move(*words));
    }
  }
  return text::join(said, "\n");
}

/// The scripted tutor's answer to the prompt; it may be held back for as long as the test says.
std::optional<std::string> answer_to(std::string_view prompt) {
  // The limit bounds the whole run, and with it how long a test can hold an answer back.
  const auto run = process::run({Tutor::program(), {"--output-format", "stream-json"}},
                                {.input = std::string{prompt}, .limit = std::chrono::minutes{10}});
  // A failed run and an output without a result both end as nullopt, which each handler turns into
  // the 500 of tutor_failed.
  if (!run.ok()) return std::nullopt;
  return json::text_at(json::parse(run.output), "/result");
}

Reply tutor_failed() {
  return json_reply(500, {{"error", {{"message", "the scripted tutor had no answer"}}}});
}

// Builds one message with empty content and a null stop_reason, then uses it in two ways.
// Unstreamed, the text and the reason are filled in; streamed, it opens the stream as it is and
// the later events supply both.
Reply anthropic(const Json& body) {
  const auto prompt = said_by_user(json::items_at(body, "/messages"), "content");
  const auto answer = answer_to(prompt);
  if (!answer) return tutor_failed();
  const Json usage{{"input_tokens", tokens_in(prompt)}, {"output_tokens", tokens_in(*answer)}};
  Json message{{"id", "msg_1"},
               {"type", "message"},
               {"role", "assistant"},
               {"model", body.value("model", "")},
               {"content", Json::array()},
               {"stop_reason", nullptr},
               {"stop_sequence", nullptr},
               {"usage", usage}};
  const Json block{{"type", "text"}, {"text", *answer}};
  if (!body.value("stream", false)) {
    message["content"].push_back(block);
    message["stop_reason"] = "end_turn";
    return json_reply(200, message);
  }
  // The block opens with empty text because a client appends each delta to it, so text given here
  // would appear twice. The whole answer follows as one delta, and message_delta brings the
  // stop_reason that message_start left null.
  return event_stream({{"message_start", {{"type", "message_start"}, {"message", message}}},
                       {"content_block_start",
                        {{"type", "content_block_start"},
                         {"index", 0},
                         {"content_block", {{"type", "text"}, {"text", ""}}}}},
                       {"content_block_delta",
                        {{"type", "content_block_delta"},
                         {"index", 0},
                         {"delta", {{"type", "text_delta"}, {"text", *answer}}}}},
                       {"content_block_stop", {{"type", "content_block_stop"}, {"index", 0}}},
                       {"message_delta",
                        {{"type", "message_delta"},
                         {"delta", {{"stop_reason", "end_turn"}, {"stop_sequence", nullptr}}},
                         {"usage", {{"output_tokens", tokens_in(*answer)}}}}},
                       {"message_stop", {{"type", "message_stop"}}}});
}

// Replies with an event stream whenever the tutor answers, without looking at a stream flag. The
// response and its one message are each sent twice, first as in progress and then as completed, so
// both states are prepared before the events are listed.
Reply open_ai(const Json& body) {
  const auto prompt = said_by_user(json::items_at(body, "/input"), "content");
  const auto answer = answer_to(prompt);
  if (!answer) return tutor_failed();
  Json response{{"id", "resp_1"},
                {"object", "response"},
                {"created_at", 1},
                {"status", "in_progress"},
                {"model", body.value("model", "")},
                {"output", Json::array()}};
  const Json item{
      {"type", "message"},
      {"id", "msg_1"},
      {"status", "completed"},
      {"role", "assistant"},
      {"content", {{{"type", "output_text"}, {"text", *answer}, {"annotations", Json::array()}}}}};
  // A copy of the finished item keeps its id, msg_1, which the text delta also names; a client
  // matches the three events by it.
  Json started = item;
  started["status"] = "in_progress";
  started["content"] = Json::array();
  // Copied so that response itself stays in progress and without output for response.created.
  Json completed = response;
  completed["status"] = "completed";
  completed["output"] = {item};
  completed["usage"] = {{"input_tokens", tokens_in(prompt)},
                        {"input_tokens_details", {{"cached_tokens", 0}}},
                        {"output_tokens", tokens_in(*answer)},
                        {"output_tokens_details", {{"reasoning_tokens", 0}}},
                        {"total_tokens", tokens_in(prompt) + tokens_in(*answer)}};
  return event_stream(
      {{"response.created", {{"type", "response.created"}, {"response", response}}},
       {"response.output_item.added",
        {{"type", "response.output_item.added"}, {"output_index", 0}, {"item", started}}},
       {"response.output_text.delta",
        {{"type", "response.output_text.delta"},
         {"item_id", "msg_1"},
         {"output_index", 0},
         {"content_index", 0},
         {"delta", *answer}}},
       {"response.output_item.done",
        {{"type", "response.output_item.done"}, {"output_index", 0}, {"item", item}}},
       {"response.completed", {{"type", "response.completed"}, {"response", completed}}}});
}

// Wraps the given parts as the single candidate of a Gemini response. The usage is reckoned from
// prompt and answer alone, so a function call among the parts adds no tokens.
Json gemini_candidate(const Json& parts, std::string_view model, std::string_view prompt,
                      std::string_view answer) {
  return {{"candidates",
           {{{"content", {{"parts", parts}, {"role", "model"}}},
             {"finishReason", "STOP"},
             {"index", 0}}}},
          {"usageMetadata",
           {{"promptTokenCount", tokens_in(prompt)},
            {"candidatesTokenCount", tokens_in(answer)},
            {"totalTokenCount", tokens_in(prompt) + tokens_in(answer)}}},
          {"modelVersion", model}};
}

// Sorts requests into three kinds, in this order: token counts, requests for JSON of a given
// shape, and the conversation. Only the conversation can run the tutor or raise preambles, so the
// other two don't disturb what a test counts.
Reply gemini(const Loopback::Request& request, const Json& body,
             std::atomic<std::size_t>& preambles) {
  // Takes what stands between "/models/" and the next colon: /v1beta/models/m:countTokens gives m.
  const auto model =
      text::split_once(text::split_once(request.path, "/models/")->second, ":")->first;
  const auto prompt = said_by_user(json::items_at(body, "/contents"), "parts");
  if (request.path.ends_with(":countTokens")) {
    return json_reply(200, {{"totalTokens", tokens_in(prompt)}});
  }
  // Its helpers ask for JSON of a given shape: which model a request needs, for one.
  if (json::at(body, "/generationConfig/responseJsonSchema").is_object()) {
    const auto routing = R"({"complexity_reasoning":"An ordinary request.","complexity_score":30})";
    return json_reply(200, gemini_candidate({{{"text", routing}}}, model, prompt, routing));
  }
  const auto& contents = json::items_at(body, "/contents");
  // Only the last entry is examined. If it carries a functionResponse, the tool has just run and
  // the real answer is due. An older one further up doesn't count, so a new prompt in the same
  // conversation gets a preamble and a tool call again.
  const bool tool_answered =
      !contents.empty() &&
      std::ranges::any_of(json::items_at(contents.back(), "/parts"),
                          [](const Json& part) { return part.contains("functionResponse"); });
  Json parts;
  std::string answer{ModelServer::preamble};
  // A request that offers no tools can't be met with a tool call, so it is answered at once.
  if (tool_answered || !body.contains("tools")) {
    const auto written = answer_to(prompt);
    if (!written) return tutor_failed();
    answer = *written;
    parts = {{{"text", answer}}};
  } else {
    ++preambles;
    // Text and call go out in the same turn, and the tutor isn't run yet. It runs when the program
    // sends the call's result back, which makes tool_answered true.
    parts = {{{"text", answer}},
             {{"functionCall", {{"name", "list_directory"}, {"args", {{"dir_path", "."}}}}}}};
  }
  // In a tool turn answer is still the preamble, whose 32 bytes count as 8 tokens.
  const auto reply = gemini_candidate(parts, model, prompt, answer);
  // The stream is a single event holding the same body that an unstreamed request gets.
  if (request.path.contains(":streamGenerateContent")) return event_stream({{"", reply}});
  return json_reply(200, reply);
}

/// Anthropic's per-minute limit, to be tried again in `seconds`.
Reply anthropic_rate_limit(int seconds) {
  return json_reply(
      429,
      {{"type", "error"},
       {"error",
        {{"type", "rate_limit_error"},
         {"message", "Number of request tokens has exceeded your per-minute rate limit"}}}},
      {{"retry-after", std::to_string(seconds)}});
}

/// How each provider turns a request away.
Reply refusal(Api api, Mood mood) {
  using enum Api;
  using enum Mood;
  // An absolute time in seconds since the epoch, for Anthropic's reset header; OpenAI's reply
  // below gives the same three hours as a relative count of 10800 seconds.
  const auto in_three_hours = std::to_string(std::time(nullptr) + 3 * 3600);
  // Claude Code retries a 429 for minutes unless the provider says not to, as it may.
  const Headers final_answer{{"x-should-retry", "false"}};
  switch (mood) {
    // In each refusing case the two ifs return for Anthropic and OpenAi, so the last return is
    // Gemini's.
    case RefusingKeys:
      if (api == Anthropic) {
        return json_reply(
            401, {{"type", "error"},
                  {"error", {{"type", "authentication_error"}, {"message", "invalid x-api-key"}}}});
      }
      if (api == OpenAi) {
        return json_reply(401, {{"error",
                                 {{"message", "Incorrect API key provided."},
                                  {"type", "invalid_request_error"},
                                  {"code", "invalid_api_key"}}}});
      }
      return json_reply(401, {{"error",
                               {{"code", 401},
                                {"message", "API key not valid. Please pass a valid API key."},
                                {"status", "UNAUTHENTICATED"}}}});
    case RateLimited:
      // Each says when to try again, as the providers do.
      if (api == Anthropic) return anthropic_rate_limit(20);
      if (api == OpenAi) {
        return json_reply(429, {{"error",
                                 {{"message", "Rate limit reached for requests per min."},
                                  {"type", "requests"},
                                  {"code", "rate_limit_exceeded"}}}});
      }
      // The per-minute quota and the RetryInfo delay mark this limit as a passing one. The
      // OutOfPlan reply shares its code and status, and differs by naming a per-day quota and
      // giving no delay.
      return json_reply(
          429,
          {{"error",
            {{"code", 429},
             {"message",
              "You exceeded your current quota, please check your plan and billing details.\n"
              "* Quota exceeded for metric: "
              "generativelanguage.googleapis.com/generate_content_free_tier_requests, "
              "limit: 10\nPlease retry in 1.5s."},
             {"status", "RESOURCE_EXHAUSTED"},
             {"details",
              {{{"@type", "type.googleapis.com/google.rpc.QuotaFailure"},
                {"violations",
                 {{{"quotaId", "GenerateRequestsPerMinutePerProjectPerModel-FreeTier"}}}}},
               {{"@type", "type.googleapis.com/google.rpc.RetryInfo"}, {"retryDelay", "1s"}}}}}}});
    case OutOfPlan:
      if (api == Anthropic) {
        // Copied because final_answer is const; the plan's headers then join x-should-retry.
        auto headers = final_answer;
        headers.insert({{"anthropic-ratelimit-unified-status", "rejected"},
                        {"anthropic-ratelimit-unified-5h-status", "rejected"},
                        {"anthropic-ratelimit-unified-representative-claim", "five_hour"},
                        {"anthropic-ratelimit-unified-reset", in_three_hours}});
        return json_reply(429,
                          {{"type", "error"},
                           {"error",
                            {{"type", "rate_limit_error"},
                             {"message", "This request would exceed your plan's usage limit."}}}},
                          headers);
      }
      if (api == OpenAi) {
        return json_reply(429, {{"error",
                                 {{"type", "usage_limit_reached"},
                                  {"message", "The usage limit has been reached"},
                                  {"plan_type", "plus"},
                                  {"resets_in_seconds", 3 * 3600}}}});
      }
      return json_reply(
          429, {{"error",
                 {{"code", 429},
                  {"message", "You exceeded your current quota."},
                  {"status", "RESOURCE_EXHAUSTED"},
                  {"details",
                   {{{"@type", "type.googleapis.com/google.rpc.QuotaFailure"},
                     {"violations",
                      {{{"quotaId", "GenerateRequestsPerDayPerProjectPerModel-FreeTier"}}}}}}}}}});
    // reply doesn't call this while the mood is Answering, so the 500 below would point to a wrong
    // call.
    case Answering: break;
  }
  return json_reply(500, {{"error", {{"message", "no refusal for this mood"}}}});
}

}  // namespace

// The handler keeps this and may run as long as http_ lives. http_ is declared last in the class,
// so the mood and the counters exist before it is built and outlive it; keep it last.
ModelServer::ModelServer()
    : http_([this](const Loopback::Request& request) { return reply(request); }) {}

std::vector<std::string> ModelServer::asked() const {
  std::vector<std::string> asked;
  for (const auto& request : http_.requests()) {
    asked.push_back(fmt::format("{} {}", request.method, request.path));
  }
  return asked;
}

// Each match overwrites the one before, so the last streamed request decides. Token counts and
// unstreamed requests are passed over, and the result is empty if nothing was streamed.
std::string ModelServer::gemini_model() const {
  std::string model;
  for (const auto& request : http_.requests()) {
    if (!request.path.ends_with(":streamGenerateContent")) continue;
    model = text::split_once(text::split_once(request.path, "/models/")->second, ":")->first;
  }
  return model;
}

bool ModelServer::offered(std::string_view tool) const {
  // Searches the raw body, so the name must be written without a space after the colon. The
  // closing quote makes the match exact: "read" isn't found in "read_file".
  const auto named = fmt::format(R"("name":"{}")", tool);
  return std::ranges::any_of(http_.requests(), [&](const Loopback::Request& request) {
    return request.body.contains(named);
  });
}

// The order of the checks decides which answer wins. Though const, this changes brief_limits_ and,
// through gemini, preambles_, which is why both are mutable.
Reply ModelServer::reply(const Loopback::Request& request) const {
  const auto& path = request.path;
  if (path == "/api/hello") return {.body = "{}"};
  // Comes before the routing, so an upgrade is refused even on a path that is served over plain
  // HTTP.
  if (request.headers.contains("upgrade")) {
    return json_reply(426, {{"error", {{"message", "This server speaks plain HTTP."}}}});
  }
  // Compares only the start of the path, as a Gemini path goes on with the model and the method.
  const auto api = path.starts_with("/v1/messages")      ? std::optional{Api::Anthropic}
                   : path.starts_with("/v1/responses")   ? std::optional{Api::OpenAi}
                   : path.starts_with("/v1beta/models/") ? std::optional{Api::Gemini}
                                                         : std::nullopt;
  if (!api || request.method != "POST") {
    return json_reply(404, {{"error", {{"message", "Nothing is served here."}}}});
  }
  // Comes before the mood and is used up by Anthropic requests alone. After limit_briefly(2), two
  // of them get a 429 with a retry-after of 1, and the third is answered as the mood says.
  if (api == Api::Anthropic && brief_limits_ > 0) {
    --brief_limits_;
    return anthropic_rate_limit(1);
  }
  // Refusals need only the API and the mood, so the body isn't parsed for them.
  if (mood_ != Mood::Answering) return refusal(*api, mood_);
  const auto body = json::parse(request.body);
  switch (*api) {
    case Api::Anthropic: return anthropic(body);
    case Api::OpenAi: return open_ai(body);
    case Api::Gemini: return gemini(request, body, preambles_);
  }
  // Not reached while Api has just these three values, since each case returns.
  return tutor_failed();
}

}  // namespace reva::test
