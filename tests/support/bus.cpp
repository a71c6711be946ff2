/*
 * Runs real desktop programs as child processes for tests and gives them a private D-Bus session.
 * A Service sends its child's output to a log, and waiting for that log's first line is how
 * SessionBus learns the address it puts in the environment. Programs and dbus-send calls started
 * later find the bus through that variable, so the bus must come first.
 */
#include "support/bus.hpp"

#include <fcntl.h>

#include "base/error.hpp"
#include "base/product.hpp"
#include "base/text.hpp"
#include "platform/keyring.hpp"
#include "support/sandbox.hpp"
#include "system/processes/process.hpp"

namespace reva::test {
namespace {

constexpr auto bus_rules = R"xml(<busconfig>
  <type>session</type>
  <listen>unix:dir={}</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/>
  </policy>
</busconfig>)xml";

process::Command bus_daemon() {
  const auto rules = sandbox() / "bus.conf";
  files::write_whole(rules, fmt::format(bus_rules, (sandbox() / "run").string()));
  // Without forking, the daemon remains the child that Service holds. The printed address becomes
  // the log's first line.
  return {"dbus-daemon", {"--nofork", "--print-address", "--config-file", rules}};
}

std::string send(std::vector<std::string> args) {
  allow_program("dbus-send");
  args.insert(args.begin(), {"--session", "--print-reply"});
  return process::run({"dbus-send", std::move(args)}).output;
}

}  // namespace

Service::Service(process::Command command, const std::string& input)
    : log_(sandbox() / fs::path{command.program}.filename().concat(".log")) {
  if (!command.program.contains('/')) allow_program(command.program);
  const Descriptor log{::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
  const process::Pipe pipe;
  // Written before the child exists, so the input must fit in the pipe's buffer; with no reader
  // yet, a larger one would block here.
  if (::write(pipe.write.get(), input.data(), input.size()) < 0) throw OsError(errno);
  child_.emplace(command, process::Streams{pipe.read.get(), log.get(), log.get()});
}

std::string Service::output() const { return files::read(log_); }

std::string Service::first_line() const {
  // Waits for the newline and not just for some output, so a half-written line is never returned.
  if (!eventually([&] { return output().contains('\n'); })) {
    throw Refusal("{} stays empty", log_.string());
  }
  return std::string{text::lines(output()).front()};
}

SessionBus::SessionBus() : daemon_(bus_daemon()) {
  set_env("DBUS_SESSION_BUS_ADDRESS", daemon_.first_line());
}

void SessionBus::await_name(const std::string& name) const {
  const auto owned = [&] {
    return send({"--dest=org.freedesktop.DBus", "/", "org.freedesktop.DBus.NameHasOwner",
                 "string:" + name})
        .contains("boolean true");
  };
  if (!eventually(owned)) throw Refusal("{} did not appear on the bus", name);
}

// bus_ is declared before daemon_, so the address is set before the keyring starts. The password
// goes to its standard input, where --unlock reads it.
Keyring::Keyring()
    : daemon_({"gnome-keyring-daemon", {"--foreground", "--unlock", "--components=secrets"}},
              "password") {
  bus_.await_name("org.freedesktop.secrets");
}

SoundServer::SoundServer()
    : daemon_({"pulseaudio",
               {"-n", "--exit-idle-time=-1", "--load=module-native-protocol-unix",
                "--load=module-null-sink"}}) {}

std::optional<std::string> Keyring::find(const std::string& account) const {
  return platform::secret_service().read({std::string{product::program}, account});
}

void Keyring::lock() const {
  send({"--dest=org.freedesktop.secrets", "/org/freedesktop/secrets",
        "org.freedesktop.Secret.Service.Lock",
        "array:objpath:/org/freedesktop/secrets/collection/login"});
}

}  // namespace reva::test
