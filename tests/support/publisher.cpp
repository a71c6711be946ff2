/*
 * Serves an update manifest and a program from a loopback server, using the release tool and a
 * private key in the sandbox. The constructor first puts the programs the tool may need on the
 * path, then passes the key and the server's address to later desks through the environment.
 * Publishing replaces both served texts.
 */
#include "support/publisher.hpp"

#include "base/error.hpp"
#include "base/text.hpp"
#include "support/sandbox.hpp"
#include "system/processes/process.hpp"

namespace reva::test {
namespace {

std::string release_tool(const std::string& verb, std::vector<std::string> args = {}) {
  args.insert(args.begin(), {verb, sandbox() / "private-key.pem"});
  const auto done = process::run({source_folder() / "tools/release", std::move(args)});
  if (!done.ok()) throw Refusal(done.errors);
  return text::trimmed(done.output);
}

}  // namespace

Publisher::Publisher()
    : server_([this](const Loopback::Request& request) -> Loopback::Reply {
        // Any path but the manifest's gets the program, and whichever text is empty is answered
        // with 404.
        auto body = (request.path == "/vellacord/desktop/latest.json" ? manifest : download).copy();
        return {.status = body.empty() ? 404 : 200, .body = std::move(body)};
      }) {
  allow_program("openssl");
  allow_program("uname");
  set_env("VELLACORD_UPDATE_KEY", release_tool("key"));
  set_env("VELLACORD_UPDATE_ORIGIN", server_.origin());
}

void Publisher::publish(const std::string& version, const std::string& program) {
  const auto file = sandbox() / "published";
  files::write_whole(file, program);
  // Replaced before the manifest, so a new manifest is not offered while the old program is still
  // served.
  download.replace(program);
  manifest.replace(release_tool(
      "manifest", {file, version, server_.origin() + "/program", "Two \"lines\"\nof notes"}));
}

}  // namespace reva::test
