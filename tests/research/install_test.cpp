#include "research/searxng/install.hpp"

#include <gmock/gmock.h>

#include "base/crypto.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"
#include "research/pyenv/environment.hpp"
#include "research/pyenv/interpreters.hpp"
#include "research/searxng/home.hpp"
#include "support/loopback.hpp"
#include "support/sandbox.hpp"
#include "system/processes/process.hpp"

namespace reva::searxng {
namespace {

using test::Loopback;
using testing::ElementsAre;
using testing::EndsWith;

/// Runs a script in the sandbox and gives what it printed.
std::string shell(const std::string& script) {
  const auto run = process::run({"sh", {"-ec", script}, test::sandbox()});
  EXPECT_TRUE(run.ok()) << run.errors;
  return text::trimmed(run.output);
}

/// A Python that makes environments of itself, and fails at whatever `FAIL_AT` names. Like pip,
/// it says which package index it uses.
void install_python(std::string_view name, int minor) {
  test::install_script(name, fmt::format(R"(
    case "$*" in *version_info*) ;; *) echo "Looking in indexes: ${{PIP_INDEX_URL-none}}" ;; esac
    case "$*" in
      *version_info*) echo 3 {} ;;
      *"${{FAIL_AT-nothing}}"*) echo broken >&2; exit 1 ;;
      "-m venv "*) mkdir -p "$3/bin"; cp "$0" "$3/bin/python" ;;
    esac)",
                                         minor));
}

class Install : public testing::Test {
 protected:
  Install() {
    test::set_env("VELLACORD_GITHUB_ORIGIN", hosting.origin());
    install_python("python3", 12);
    shell(
        "mkdir -p tree/searx tree/docs; cd tree; echo flask >requirements.txt; "
        "echo code >searx/webapp.py; echo more >searx/Zed.py; echo prose >docs/index.rst");
  }

  void publish_archive() {
    test::allow_program("sha256sum");
    test::allow_program("xargs");
    pins.searxng_commit = "abc";
    pins.searxng_tree_sha256 = shell(
        "cd tree; find requirements.txt searx -type f | LC_ALL=C sort | xargs sha256sum | "
        "sha256sum | cut -c1-64");
    pack();
  }

  void pack() {
    shell("rm -rf searxng-abc; cp -R tree searxng-abc; tar -czf download searxng-abc");
  }

  /// The pinned commit is not the repository's newest.
  void publish_repository() {
    test::allow_program("git");
    pins.searxng_commit = shell(fmt::format(R"(
      git config --global user.name Tester; git config --global user.email tester@example.invalid
      git config --global "url.file://$PWD/tree.insteadOf" {}/searxng/searxng.git
      cd tree; git init -q; git config uploadpack.allowAnySHA1InWant true
      git add .; git commit -qm pinned; git rev-parse HEAD
      echo later >searx/webapp.py; git commit -qam later)",
                                            hosting.origin()));
  }

  /// The names of the steps, each failed one marked.
  template <class Work>
  std::vector<std::string> steps_of(Work work) {
    pyenv::Installer installer{{}, {}};
    work(installer);
    return lists::map(installer.steps(), [](const pyenv::Step& step) {
      return step.step + (step.ok ? "" : " failed");
    });
  }

  std::vector<std::string> run_install() {
    return steps_of([&](pyenv::Installer& installer) { install(installer, 8899, pins); });
  }

  std::vector<std::string> run_uv_install() {
    return steps_of([&](pyenv::Installer& installer) { pyenv::install_uv(installer, pins); });
  }

  const Home home = own_home();
  research::Pins pins;
  const Loopback hosting{[](const Loopback::Request&) {
    const auto file = files::try_read(test::sandbox() / "download");
    return Loopback::Reply{file ? 200 : 404, file.value_or("")};
  }};
};

TEST_F(Install, WithoutGitTheCheckedArchiveIsUsed) {
  EXPECT_THAT(run_install(), ElementsAre("Fetching SearXNG failed"));
  publish_archive();
  EXPECT_THAT(run_install(),
              ElementsAre("Fetching SearXNG", "Unpacking SearXNG",
                          "Creating a virtual environment (Python 3.12)", "Updating pip",
                          "Installing dependencies", "Checking it imports",
                          "Writing settings.yml (JSON API enabled)", "Installed"));
  EXPECT_EQ(hosting.requests().back().path, "/searxng/searxng/archive/abc.tar.gz");
  EXPECT_THAT(files::names_in(home.path),
              ElementsAre("installed.json", "settings.yml", "src", "venv"));
  EXPECT_THAT(files::names_in(home.source()), ElementsAre("requirements.txt", "searx"));
  EXPECT_TRUE(home.json_enabled());
  EXPECT_EQ(fs::status(home.settings()).permissions(), fs::perms{files::owner_only});
}

TEST_F(Install, AnAlteredArchiveLeavesTheEarlierInstallAlone) {
  publish_archive();
  run_install();
  for (const auto* change : {"ln -s /etc/passwd tree/searx/link",
                             "rm tree/searx/link; echo evil >tree/searx/webapp.py"}) {
    shell(change);
    pack();
    EXPECT_EQ(run_install().back(), "Unpacking SearXNG failed") << change;
    EXPECT_TRUE(home.is_installed());
    EXPECT_EQ(files::read(home.source() / "searx/webapp.py"), "code\n");
  }
}

TEST_F(Install, AReinstallThatFailsAtAnyStepIsNoInstall) {
  publish_archive();
  for (const auto* step : {"-m venv", "--upgrade", "requirements.txt", "import searx"}) {
    test::unset_env("FAIL_AT");
    ASSERT_EQ(run_install().back(), "Installed");
    test::set_env("FAIL_AT", step);
    EXPECT_THAT(run_install().back(), EndsWith(" failed")) << step;
    EXPECT_FALSE(home.is_installed()) << step;
  }
}

TEST_F(Install, AStepsOutputShowsNoPasswordOfAPackageIndex) {
  publish_archive();
  test::set_env("PIP_INDEX_URL", "https://learner:S3cretPass@pypi.example/simple");
  pyenv::Installer installer{{}, {}};
  install(installer, 8899, pins);
  const auto outputs = lists::map(installer.steps(), &pyenv::Step::output);
  EXPECT_THAT(outputs, testing::Contains(testing::HasSubstr(
                           "Looking in indexes: https://learner:***@pypi.example/simple")));
  EXPECT_THAT(outputs, testing::Each(testing::Not(testing::HasSubstr("S3cretPass"))));
}

TEST_F(Install, GitChecksOutThePinnedCommitAndNoOther) {
  publish_archive();
  run_install();
  publish_repository();
  for (const auto* first_step : {"Cloning SearXNG", "Keeping only the runtime's files"}) {
    const auto steps = run_install();
    EXPECT_EQ(steps.front(), first_step);
    EXPECT_THAT(steps, testing::Each(testing::Not(EndsWith("failed"))));
    EXPECT_EQ(files::read(home.source() / "searx/webapp.py"), "code\n");
    EXPECT_FALSE(files::exists(home.source() / "docs"));
  }

  pins.searxng_commit = std::string(40, 'f');
  EXPECT_THAT(run_install(), ElementsAre(testing::_, "Updating the checkout failed",
                                         "Checking the commit failed"));
  EXPECT_FALSE(home.is_installed());
}

TEST_F(Install, ACloneWithoutRequirementsFails) {
  shell("rm tree/requirements.txt");
  publish_repository();
  EXPECT_EQ(run_install().back(), "requirements.txt failed");
}

TEST_F(Install, UvIsInstalledOnlyWhenItsDigestMatches) {
  pins = {.uv_version = "1.2", .uv_target = "test", .uv_sha256 = std::string(64, '0')};
  shell("mkdir uv-test; cp bin/python3 uv-test/uv; tar -czf download uv-test");
  EXPECT_THAT(run_uv_install(), ElementsAre("Installing uv failed"));
  EXPECT_EQ(process::resolve("uv"), std::nullopt);

  pins.uv_sha256 = crypto::sha256_hex(files::read(test::sandbox() / "download"));
  EXPECT_THAT(run_uv_install(), ElementsAre("Installing uv", "uv ready"));
  EXPECT_EQ(hosting.requests().back().path, "/astral-sh/uv/releases/download/1.2/uv-test.tar.gz");
  EXPECT_THAT(files::names_in(test::home() / ".local/bin"), ElementsAre("uv"));
  EXPECT_THAT(run_uv_install(), ElementsAre("uv is already here"));
  EXPECT_THAT(steps_of([&](auto& installer) { EXPECT_TRUE(pyenv::create_venv(installer, "env")); }),
              ElementsAre("Creating an isolated Python 3.12"));
}

TEST(Python, TheMostFittingVersionIsChosen) {
  const auto found = [] {
    const auto python = pyenv::find_python({});
    return python ? fmt::format("{}{}", python->minor, python->too_new ? " too new" : "") : "none";
  };
  const std::tuple<std::string, int, std::string> arrivals[] = {
      {"python3.9", 9, "none"},         {"python3.12-config", 12, "none"},
      {"python3.15", 15, "15 too new"}, {"python3", 14, "14 too new"},
      {"python3.13", 13, "13"},         {"python3.11", 11, "11"}};
  for (const auto& [name, minor, chosen] : arrivals) {
    install_python(name, minor);
    EXPECT_EQ(found(), chosen) << name;
  }
}

}  // namespace
}  // namespace reva::searxng
