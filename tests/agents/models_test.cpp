/*
 * Checks where a runner's list of models comes from and how long it lasts, then how the replies of
 * several providers are decoded. Discovery tests ask a loopback server whose status can change
 * between calls; decoding tests pass JSON straight to decode.
 */
#include "agents/models.hpp"

#include "base/lists.hpp"
#include "fixture.hpp"

namespace reva::agents::models {
namespace {

using namespace testing;

Texts ids(const std::vector<ModelOption>& options) { return lists::map(options, &ModelOption::id); }

TEST(Catalogs, WithoutAKeyThePublishedModelsIncludeEachDefault) {
  for (const auto runner : all_runners()) {
    // These two are left out of the check for a published list with the default in it.
    if (runner == OpenrouterApi || runner == OllamaApi) continue;
    const auto catalog = Catalogs{}.discover(runner, Refresh::Always, {});
    EXPECT_THAT(ids(catalog.models), Contains(default_model(runner)));
    EXPECT_FALSE(catalog.error);
  }
}

TEST(Catalogs, ALiveListIsRememberedAndOutlastsAFailure) {
  // Read by the server's handler while the test changes it, hence atomic.
  std::atomic status = 200;
  Loopback server{[&](const auto&) { return Loopback::Reply{status, R"({"data":[{"id":"a"}]})"}; }};
  serve(OpenrouterApi, server);
  const Catalogs catalogs;
  const auto discover = [&](Refresh refresh) {
    return catalogs.discover(OpenrouterApi, refresh, {});
  };

  // The server sends only "a"; "openrouter/free" is added in front.
  EXPECT_THAT(ids(discover(Refresh::IfStale).models), ElementsAre("openrouter/free", "a"));
  EXPECT_EQ(server.requests().at(0).target, "/api/v1/models");
  EXPECT_EQ(server.requests().at(0).headers["authorization"], "Bearer sk-secret");

  status = 401;
  // The remembered list is still fresh, so the 401 goes unnoticed. Refresh::Always does ask, and
  // returns the two old models together with the error.
  EXPECT_FALSE(discover(Refresh::IfStale).error);
  const auto stale = discover(Refresh::Always);
  EXPECT_THAT(stale.models, SizeIs(2));
  EXPECT_EQ(stale.error, "provider API error: model discovery returned 401 Unauthorized");

  // Without the remembered list, the same 401 leaves nothing to show.
  catalogs.invalidate(OpenrouterApi);
  EXPECT_EQ(discover(Refresh::IfStale).source, "Model catalogue unavailable; enter a model ID");
}

TEST(Catalogs, OnlyChatModelsAreListed) {
  // The embedding model and the entry without an id are dropped, "b" appears once, and the result
  // is sorted.
  EXPECT_THAT(ids(decode(OpenaiApi, json::parse(R"({"data":[{"id":"b"},{"id":"text-embedding-3"},{},
                                                           {"id":"a"},{"id":"b"}]})"))),
              ElementsAre("a", "b"));
  // Only the entry that supports generateContent is kept, and its "models/" prefix is cut from the
  // label.
  const auto google = decode(GoogleApi, json::parse(R"({"models":[{"name":"models/other"},
      {"name":"models/g","supportedGenerationMethods":["generateContent"]}]})"));
  EXPECT_THAT(google, ElementsAre(Field(&ModelOption::label, "g")));
}

TEST(Catalogs, OpenRouterModelsArePricedAndTheFreeOnesComeFirst) {
  const auto options = decode(OpenrouterApi, json::parse(R"({"data":[
      {"id":"paid","name":"A","pricing":{"prompt":"0.000003","completion":0.0000025},
       "context_length":8000,"supported_parameters":["tools","structured_outputs"]},
      {"id":"odd","name":"B","pricing":{"prompt":"-1","completion":"nan"}},
      {"id":"free","name":"Z","pricing":{"prompt":"0","completion":"0"}}]})"));
  // The free model moves from last to first.
  ASSERT_THAT(ids(options), ElementsAre("free", "paid", "odd"));
  // Prices per token become prices per million, from text or number alike: 0.000003 gives 3.0 and
  // 0.0000025 gives 2.5.
  EXPECT_EQ(json::write(options[1]),
            R"({"id":"paid","label":"A","free":false,"input_usd_per_million":3.0,)"
            R"("output_usd_per_million":2.5,"context_length":8000,"tools":true,"json_mode":true,)"
            R"("reasoning":null})");
  // Neither "-1" nor "nan" is a usable price, so both stay unset, and the model is not taken for a
  // free one.
  EXPECT_FALSE(options[2].input_usd_per_million || options[2].output_usd_per_million);
}

}  // namespace
}  // namespace reva::agents::models
