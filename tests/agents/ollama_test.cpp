/*
 * Checks the support for local Ollama models: which addresses and models are accepted, and how
 * models are downloaded and removed and the program installed and started. Most tests send
 * commands through a Desk to a loopback server that answers by path, and shell scripts take the
 * place of the programs. A file named "stopped" in the home folder makes that server act as if it
 * were not running.
 */
#include "agents/local/ollama.hpp"

#include <future>

#include "base/scope_exit.hpp"
#include "fixture.hpp"

namespace reva::agents {
namespace {

using namespace testing;

/// A stand-in for the server that answers each path as it has been told.
class Ollama : public Test {
 protected:
  Ollama() {
    serve(OllamaApi, server);
    answer("/api/version", {.body = R"({"version":"0.9"})"});
  }

  // Can be called in the middle of a test; the lock is needed because the server reads the same
  // map while answering.
  void answer(const std::string& path, Loopback::Reply reply) {
    (*replies.lock())[path] = std::move(reply);
  }

  /// Waits until the one download has the given value at the path.
  static Json pull_with(test::Desk& desk, std::string_view path, const Json& value) {
    Json pull;
    EXPECT_TRUE(test::eventually([&] {
      pull = desk.call("get_local_pulls").at(0);
      return json::at(pull, path) == value;
    }));
    // If the value never appears, the expectation fails but the last state read is still returned,
    // so the caller's own checks run on that.
    return pull;
  }

  const Json qwen = {{"model", "qwen3:8b"}};
  // Declared before the server, whose handler uses it, so it is built first and destroyed last.
  Guarded<std::map<std::string, Loopback::Reply>> replies;
  Loopback server{[this](const Loopback::Request& received) -> Loopback::Reply {
    const auto known = replies.copy();
    // While the file exists every path gets 404, even those with a reply set.
    const bool starting = files::exists(test::home() / "stopped");
    return known.contains(received.path) && !starting ? known.at(received.path)
                                                      : Loopback::Reply{404};
  }};
};

TEST(OllamaAddress, MustStayOnThisMachine) {
  const auto base_for = [](const std::string& address) {
    test::set_env("OLLAMA_URL", address);
    return local::base();
  };
  // Trailing slashes and repeated "/v1" parts are cut off, leaving the bare origin.
  EXPECT_EQ(base_for("http://localhost:11434/v1/v1//"), "http://localhost:11434");
  EXPECT_EQ(base_for("http://[::1]:1"), "http://[::1]:1");
  EXPECT_THAT(test::error_of([&] { base_for(""); }), EndsWith("invalid OLLAMA_URL"));
  // Refused for another machine, for a user name in the address, and for a scheme other than HTTP.
  for (const auto* address : {"http://10.0.0.2", "http://me@localhost", "ftp://localhost"}) {
    EXPECT_THAT(test::error_of([&] { base_for(address); }), EndsWith("a loopback Ollama endpoint"));
  }
}

TEST_F(Ollama, OnlyADownloadedChatModelPasses) {
  const auto refusal = [](const std::string& model) {
    return test::error_of([&] { local::validate_chat_model(model, {}); });
  };
  EXPECT_THAT(refusal("é"), EndsWith("invalid Ollama model name"));
  EXPECT_THAT(refusal("big:cloud"), HasSubstr("cloud models use a remote provider"));
  // No reply is set for /api/show yet, so the server's 404 is read as a model that is not
  // downloaded.
  EXPECT_THAT(refusal("m1"), EndsWith("Ollama does not have m1. Download it first."));
  const std::pair<std::string, std::string> cases[]{
      {R"({"remote_host":"far"})", "runs in the cloud"},
      {R"({"capabilities":["embedding"]})", "cannot answer prompts"},
      {"<html>", "could not inspect the local model"},
      {R"({"remote_host":""})", "(nothing thrown)"}};
  for (const auto& [details, outcome] : cases) {
    answer("/api/show", {.body = details});
    EXPECT_THAT(refusal("m1"), HasSubstr(outcome));
  }
}

TEST_F(Ollama, ADownloadReportsItsProgressAndRunsOnce) {
  test::Desk desk;
  std::promise<void> release;
  // The second JSON line is cut in two and follows a blank line, so lines must be joined across
  // chunks. 50 of 200 gives 25 percent. The last line has no line break and must still be read
  // when the stream ends.
  answer("/api/pull", {.stream = [released = release.get_future().share()](const auto& send) {
           send("{\"status\":\"pulling manifest\"}\n\n{\"total\":200,");
           send("\"completed\":50}\n");
           released.wait();
           send(R"({"status":"success"})");
         }});
  {
    // Lets the server finish however this block is left; without it, an early exception would
    // leave the handler waiting.
    const ScopeExit let_go{[&] { release.set_value(); }};
    EXPECT_EQ(desk.call("pull_local_model", qwen)["status"], "Starting download");
    EXPECT_EQ(pull_with(desk, "/percent", 25)["status"], "Downloading");
    // Asking again during the download returns its present state. The single request counted below
    // shows that no second download began.
    EXPECT_EQ(desk.call("pull_local_model", qwen)["percent"], 25);
  }
  EXPECT_EQ(pull_with(desk, "/done", true),
            json::parse(R"({"model":"qwen3:8b","status":"Downloaded",
                                                            "percent":100,"done":true,"error":null})"));
  EXPECT_THAT(
      server.requests(),
      Contains(Field(&Loopback::Request::body, R"({"model":"qwen3:8b","stream":true})")).Times(1));

  // No reply is set for /api/delete yet, so the removal fails with 404. Once it succeeds, the
  // finished download also leaves the list.
  EXPECT_THAT(desk.rejection("remove_local_model", qwen),
              EndsWith("remove the model (404 Not Found)"));
  answer("/api/delete", {});
  desk.call("remove_local_model", qwen);
  EXPECT_EQ(server.requests().back().method, "DELETE");
  EXPECT_EQ(desk.call("get_local_pulls"), Json::array());
}

TEST_F(Ollama, AFailedDownloadSaysWhyAndCanBeTriedAgain) {
  test::Desk desk;
  // An error line decides even when "success" follows it, and a stream that ends without "success"
  // is a failure too. The last reply is 2 MiB without a line break, which must not be gathered
  // without limit.
  const std::pair<Loopback::Reply, std::string> cases[]{
      {{500}, "Download returned 500 Internal Server Error"},
      {{200, "{\"error\":\"disk full\"}\n{\"status\":\"success\"}\n"},
       "provider API error: disk full"},
      {{200, "{\"status\":\"verifying\"}\n"}, "Download ended before Ollama confirmed success."},
      {{200, "<html>\n"}, "invalid download progress"},
      {{200, std::string(2 << 20, 'x')}, "unreadable download progress"}};
  for (const auto& [reply, reason] : cases) {
    answer("/api/pull", reply);
    // The same model is asked for in every round, so a failed download must not block the next
    // try.
    desk.call("pull_local_model", qwen);
    const Json pull = pull_with(desk, "/done", true);
    EXPECT_EQ(pull["status"], "Download failed");
    EXPECT_THAT(json::text_at(pull, "/error"), Optional(HasSubstr(reason)));
  }
}

TEST_F(Ollama, IsInstalledStartedAndListed) {
  files::write_whole(test::home() / "stopped", "");
  test::Desk desk;
  Json status = desk.call("get_local_models");
  EXPECT_EQ(Json::array({status["installed"], status["running"], status["can_install"]}),
            Json::array({false, false, false}));
  EXPECT_TRUE(status["memory_gb"].is_number());
  EXPECT_EQ(desk.rejection("pull_local_model", qwen), "agent binary not found");
  EXPECT_THAT(desk.rejection("install_local_runner"), EndsWith(", then refresh."));

  // This brew succeeds without installing anything, so its exit status alone must not be taken as
  // proof.
  test::install_script("brew", "true");
  EXPECT_THAT(desk.rejection("install_local_runner"), HasSubstr("but Ollama was not found"));
  // Becomes the installed program. It notes its arguments and host, then removes "stopped", which
  // brings the server up.
  test::install_script("bottle", R"(echo "$* $OLLAMA_HOST" >> "$HOME/served"; rm "$HOME/stopped")");
  // Copies the script above next to itself under the name in its second argument: "install ollama"
  // creates "ollama". The printed arguments end up in the message below.
  test::install_script("brew", R"(cp "${0%/*}/bottle" "${0%/*}/$2"; printf '%s' "$*")");
  EXPECT_EQ(desk.call("install_local_runner"), "Ollama installed. install ollama");
  EXPECT_EQ(desk.call("install_local_runner"), "Ollama is already installed.");

  desk.call("start_local_runner");
  // The server is already up, so nothing is started again and "served" holds a single line.
  desk.call("start_local_runner");
  EXPECT_EQ(files::read(test::home() / "served"), "serve " + server.origin() + "\n");
  answer("/api/tags",
         {.body = R"({"models":[{"name":"a","size":5,"modified_at":"then"},{"size":1}]})"});
  // The entry without a name is dropped from the list.
  status = desk.call("get_local_models");
  EXPECT_EQ(status["version"], "0.9");
  EXPECT_EQ(status["models"], json::parse(R"([{"name":"a","size_bytes":5,"modified":"then"}])"));
}

}  // namespace
}  // namespace reva::agents
