#include "base/secret_names.hpp"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "base/credentials.hpp"
#include "base/incoming.hpp"
#include "support/sandbox.hpp"

namespace reva {
namespace {

// The secrets of each test are its own: what one remembers, every later text is cleaned of.

struct Name {
  std::string_view name;
  bool secret;
  /// Whether it says so by itself, in a field of text.
  bool plainly;
};

constexpr Name names[] = {
    {"GEMINI_API_KEY", true, true},
    {"CLAUDE_CODE_OAUTH_TOKEN", true, true},
    {"npm_config__authToken", true, true},
    {"DB_PASS", true, true},
    {"SMTP_PASS", true, true},
    {"HF_PASS", true, true},
    {"DB_PWD", true, true},
    {"MYSQL_PWD", true, true},
    {"PGPASSWORD", true, true},
    {"BORG_PASSPHRASE", true, true},
    {"GITHUB_PAT", true, true},
    {"AWS_SECRET_ACCESS_KEY", true, true},
    {"client_secret", true, true},
    {"x-api-key", true, true},
    {"x-subscription-token", true, true},
    {"Authorization", true, true},
    {"apiKey", true, true},
    {"APIKey", true, true},
    {"apikey", true, true},
    {"privateKey", true, true},
    {"--api-key", true, true},
    {"password", true, true},
    {"passwd", true, true},
    {"key", true, false},
    {"pass", true, false},
    {"token", true, false},
    {"secret", true, false},
    {"GOOGLE_APPLICATION_CREDENTIALS", false, false},
    {"AWS_SHARED_CREDENTIALS_FILE", false, false},
    {"AUTH_TYPE", false, false},
    {"KEY_TIMEOUT_MS", false, false},
    {"SECRET_SERVICE_BACKEND", false, false},
    {"SSH_AUTH_SOCK", false, false},
    {"AWS_ACCESS_KEY_ID", false, false},
    {"PASSWORD_STORE_DIR", false, false},
    {"GNUPG_KEYFILE", false, false},
    {"TOKEN_URL", false, false},
    {"TOKEN_LIMIT", false, false},
    {"SECRET_KEY_BASE", true, true},
    {"VAULT_TOKEN", true, true},
    {"SENTRY_DSN", false, false},
    {"anthropic-version", false, false},
    {"KEYBOARD_LAYOUT", false, false},
    {"TOKENIZERS_PARALLELISM", false, false},
    {"max_tokens", false, false},
    {"BYPASS_LIST", false, false},
    {"PATH", false, false},
    {"HOME", false, false},
    // The names people give secrets beside the usual ones: joined, numbered, in the plural.
    {"DB_PW", true, true},
    {"--pw", true, true},
    {"PASSWORD2", true, true},
    {"APIKEY2", true, true},
    {"SSHKEY", true, true},
    {"OPENAIKEY", true, true},
    {"TOKENVALUE", true, true},
    {"API_KEYS", true, true},
    {"ACCESS_TOKENS", true, true},
    {"CI_SECRETS", true, true},
    {"SMTP_PASSWORDS", true, true},
    {"SESSION_COOKIE", true, true},
    {"SLACK_WEBHOOK_URL", true, true},
    {"--auth-header", true, true},
    {"PWD", true, true},
    {"OLDPWD", true, true},
    // A switch, a sort key, a count of tokens, the variable that holds a key, a store's setting.
    {"--no-auth", false, false},
    {"--skip-auth", false, false},
    {"--sort-key", false, false},
    {"sort_keys", false, false},
    {"--token-budget", false, false},
    {"budget_tokens", false, false},
    {"CLAUDE_CODE_MAX_OUTPUT_TOKENS", false, false},
    {"--api-key-env", false, false},
    {"PASSWORD_STORE_CLIP_TIME", false, false},
    {"WEBHOOK_ID", false, false},
    {"HOCKEY_TEAM", false, false},
};

TEST(SecretNames, ANameIsReadAsItsWords) {
  using Words = std::vector<std::string>;
  EXPECT_EQ(secret_names::words("CLAUDE_CODE_OAUTH_TOKEN"),
            (Words{"claude", "code", "oauth", "token"}));
  EXPECT_EQ(secret_names::words("x-api-key"), (Words{"x", "api", "key"}));
  EXPECT_EQ(secret_names::words("npm_config__authToken"),
            (Words{"npm", "config", "auth", "token"}));
  EXPECT_EQ(secret_names::words("APIKey.v2"), (Words{"api", "key", "v2"}));
  EXPECT_EQ(secret_names::words("PGPASSWORD"), (Words{"pg", "password"}));
  EXPECT_EQ(secret_names::words("ssh_keyfile"), (Words{"ssh", "key", "file"}));
  EXPECT_EQ(secret_names::words("monkey_bypass"), (Words{"monkey", "bypass"}));
  EXPECT_EQ(secret_names::words("APIKEY2"), (Words{"api", "key2"}));
  EXPECT_EQ(secret_names::words("SSHKEYS"), (Words{"ssh", "keys"}));
  EXPECT_EQ(secret_names::words("TOKENVALUE"), (Words{"token", "value"}));
}

TEST(SecretNames, OneReadingKnowsTheNamesOfSecretsAndOfWhereTheyLive) {
  for (const auto& [name, secret, plainly] : names) {
    EXPECT_EQ(secret_names::names_a_secret(name), secret) << name;
    EXPECT_EQ(secret_names::names_a_secret_plainly(name), plainly) << name;
  }
}

/// `value` written as each shape that words from outside may give it.
std::vector<std::string> shapes(std::string_view value, std::string_view json_escaped,
                                std::string_view encoded) {
  return {
      fmt::format("it said {}.", value),
      fmt::format("encoded: {}&next=1", encoded),
      fmt::format(R"({{"error":"{}"}})", json_escaped),
      fmt::format("run `{}` first", value),
      fmt::format("the last word is\n{}\n", value),
      fmt::format("{}|grep x", value),
  };
}

TEST(SecretNames, WhatAVariableAnArgumentOrAHeaderNamedSoHoldsIsKnownInEveryShape) {
  // Each value holds a letter past ASCII and a quote, which JSON writes escaped.
  int count = 0;
  for (const auto& [name, secret, plainly] : names) {
    const auto tail = fmt::format("{:02}", count++);
    const auto value = fmt::format("Zq9 Pw@x:%\u00fc\"k{}", tail);
    const auto escaped = fmt::format(R"(\u005aq9 Pw@x:%\u00fc\"k{})", tail);
    const auto encoded = fmt::format("Zq9%20Pw%40x%3A%25%C3%BC%22k{}", tail);
    // A name is handed on as a variable, a header or an option of a command, read the one way.
    const auto handed = count % 3;
    if (handed == 0) remember_handed_variable(name, value);
    if (handed == 1) remember_handed_header(name, value);
    if (handed == 2) {
      const auto option = name.starts_with('-') ? std::string{name} : fmt::format("--{}", name);
      remember_handed_arguments({option, value, "the prompt"});
    }
    for (const auto& text : shapes(value, escaped, encoded)) {
      const auto cleaned = incoming::work(text);
      EXPECT_EQ(cleaned.contains("***"), secret) << name << " in " << text << ": " << cleaned;
      EXPECT_EQ(incoming::report(text).contains("***"), secret) << name << " in " << text;
    }
  }
}

TEST(SecretNames, AnOptionsValueIsKnownJoinedOrInTheNextArgument) {
  remember_handed_arguments({"--key=Kq7-joined-Wz2", "--api-key", "Ak4-next-Lm9",
                             "-token=Tk3-dash-Pv6", "PGPASSWORD=Pg5-assigned-Rx1", "--key-file",
                             "/home/learner/key.pem", "--model", "Mx8-model-Qz4",
                             "--proxy=http://learner:Pr2-login-Hn7@proxy", "--verbose", "--token",
                             "--next-option", "the prompt"});
  EXPECT_EQ(
      incoming::work("Kq7-joined-Wz2 Ak4-next-Lm9 Tk3-dash-Pv6 Pg5-assigned-Rx1 Pr2-login-Hn7"),
      "*** *** *** *** ***");
  for (const std::string_view kept :
       {"/home/learner/key.pem", "Mx8-model-Qz4", "--next-option", "the prompt"}) {
    EXPECT_EQ(incoming::work(kept), kept);
  }
}

TEST(SecretNames, AValueThatCannotBeASecretIsNoneWhateverItsName) {
  const auto folder = test::sandbox().string();
  const struct {
    std::string name, value;
    bool secret;
  } cases[] = {
      {"PWD", folder, false},
      {"OLDPWD", folder + "/gone/since", false},
      {"PWD", "/home/learner/projects/vellacord", false},
      {"DB_PASS", "~/.config/db/pass", false},
      {"SSH_KEY", "./keys/id_ed25519", false},
      {"env_key", "LOCAL_API_KEY", false},
      {"API_KEY", "$OPENAI_API_KEY", false},
      {"API_KEY", "${OPENAI_API_KEY}", false},
      {"TOKEN", "20000", false},
      {"API_KEY", "-1.5", false},
      {"DB_PASS", "true", false},
      {"AUTH", "Off", false},
      // A secret's own shapes: a random path-like key, capitals alone, a long run of digits.
      {"DB_PWD", "Vq7rLm2x", true},
      {"MYSQL_PWD", "My4-journey-Sq9", true},
      {"AWS_SECRET_ACCESS_KEY", "/K7MDENG/bPxRfiCYEXAMPLEKEY", true},
      {"AWS_SECRET_ACCESS_KEY", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", true},
      {"API_KEY", "AKIAIOSFODNN7EXAMPLE", true},
      {"API_KEY", "4829135501927734", true},
      {"PIN_PASSCODE", "48291355", true},
      {"MYSQL_PWD", "20271234", true},
      {"SLACK_WEBHOOK_URL", "https://hooks.slack.com/services/T0A1B2C3/B4D5E6F7/Xy9Zq8Wv7", true},
  };
  for (const auto& [name, value, secret] : cases) {
    EXPECT_EQ(secret_names::holds_a_secret(name, value), secret) << name << "=" << value;
  }
}

TEST(SecretNames, ASwitchTakesNoValueAndEachShapeOfASecretArgumentIsRead) {
  const std::string prompt = "Write the lesson.\nKeep it short.";
  remember_handed_arguments({"-c", "model_providers.local.env_key=LOCAL_API_KEY", "--skip-auth",
                             "/tmp/lesson-notes/todo.md", "--no-auth", "claude-sonnet-4-5",
                             "--api-key-env", "OPENAI_API_KEY", "--sort-key", "modified-date",
                             "--token-budget", "20000", "-p8080", "-profile", "--api-key", prompt},
                            15);
  // Each is tried where even a short value would be masked, as a secret setting's whole value.
  for (const std::string_view kept :
       {"LOCAL_API_KEY", "/tmp/lesson-notes/todo.md", "claude-sonnet-4-5", "OPENAI_API_KEY",
        "modified-date", "20000", "8080", "rofile"}) {
    const auto setting = fmt::format("DB_PASS={}", kept);
    EXPECT_EQ(incoming::work(setting), setting);
  }
  EXPECT_EQ(incoming::work(prompt), prompt);

  remember_handed_arguments(
      {"-k", "Kk4-short-Kp9", "-pMy5-joined-Pw2", "--pw", "Pw8-spaced-Qx3", "--header",
       "Authorization: Bearer Hb6-bearer-Zt1", "-H", "x-api-key: Hx2-header-Wm7", "--auth-header",
       "Bearer Ah3-auth-Vn5", "--header=X-Api-Key: Hj4-joined-Rk8", "the prompt"},
      12);
  EXPECT_EQ(incoming::work("Kk4-short-Kp9 My5-joined-Pw2 Pw8-spaced-Qx3 Hb6-bearer-Zt1 "
                           "Hx2-header-Wm7 Ah3-auth-Vn5 Hj4-joined-Rk8"),
            "*** *** *** *** *** *** ***");
}

}  // namespace
}  // namespace reva
