/*
 * Answers what the pages ask of the desk. `read` turns a message into a request, on a task when it
 * is long, and `dispatch` takes a call: names without "plugin:" go to the command table, and the
 * rest are looked up among the grants. A granted handler returns either its finished reply or work
 * for a task, so that slow calls do not hold up the window thread. The handlers themselves run
 * before `dispatch` returns, and only they touch `speech_`; work gets a copy.
 */
#include "desktop/bridge.hpp"

#include <algorithm>

#include "base/embedded.hpp"
#include "base/error.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"
#include "commands/areas.hpp"
#include "desktop/scope.hpp"
#include "platform/host.hpp"
#include "platform/linux/espeak.hpp"
#include "platform/opener.hpp"

namespace reva::desktop {
namespace {

namespace espeak = platform::espeak;
namespace windows = platform::windows;

constexpr std::string_view main_only[] = {windows::main};
constexpr std::string_view interactive[] = {windows::main, windows::panel, windows::recovery};
constexpr std::string_view openable_schemes[] = {"mailto:", "tel:", "http://", "https://"};
// The JSON reply of a call that has no result to give.
constexpr auto nothing = "null";

struct UrlArgument {
  std::string url;
};
BOOST_DESCRIBE_STRUCT(UrlArgument, (), (url))

struct PathArgument {
  std::string path;
};
BOOST_DESCRIBE_STRUCT(PathArgument, (), (path))

struct VoiceWish {
  std::optional<std::string> name;
  std::string lang;
};
BOOST_DESCRIBE_STRUCT(VoiceWish, (), (name, lang))

struct Utterance {
  std::string text;
  std::string voice;
  double rate = 1;
};
BOOST_DESCRIBE_STRUCT(Utterance, (), (text, voice, rate))

}  // namespace

std::string bridge_script(std::string_view window_label) {
  // Only the first script has its label filled in; the speech script is added afterwards, as it
  // stands.
  auto script = text::fill(embedded::file("resources/page/bridge.js"), {{"label", window_label}});
  if (!platform::is_macos) script += embedded::file("resources/page/speech.js");
  return script;
}

// Both are kept by reference and must outlive the bridge.
Bridge::Bridge(AppState& state, const MediaServer& media)
    : state_(state), commands_(commands::all_commands()), media_(media) {}

Bridge::Handler Bridge::granted(std::string_view command, std::string_view window_label) {
  static constexpr struct Grant {
    std::string_view command;
    std::span<const std::string_view> windows;
    Handler handler;
  } grants[] = {
      {"plugin:event|listen", interactive, &Bridge::listen},
      {"plugin:path|resolve_directory", interactive, &Bridge::resolve_directory},
      {"plugin:path|media_url", interactive, &Bridge::media_url},
      {"plugin:opener|open_url", interactive, &Bridge::open_url},
      {"plugin:opener|open_path", main_only, &Bridge::open_path},
      {"plugin:opener|reveal_item_in_dir", interactive, &Bridge::reveal_item_in_dir},
      {"plugin:speech|voices", main_only, &Bridge::voices},
      {"plugin:speech|find_voice", main_only, &Bridge::find_voice},
      {"plugin:speech|speak", main_only, &Bridge::speak},
      {"plugin:speech|cancel", main_only, &Bridge::cancel_speech},
  };
  const Grant* grant = lists::find(grants, command, &Grant::command);
  // An unknown command and one that this window may not use get the same refusal.
  if (grant == nullptr || !lists::contains(grant->windows, window_label)) {
    throw Refusal("{} not allowed by ACL", text::quoted(command));
  }
  return grant->handler;
}

void Bridge::read(std::string message, std::function<void(commands::wire::Request)> then) {
  namespace wire = commands::wire;
  // What a call claims of the desk, a restore its place as the one writer, it claims before it is
  // read, which may take seconds: no call that comes after it is answered first.
  const auto command = wire::command_of(message);
  if (auto claim = command ? commands_.claim(state_, *command) : nullptr) {
    then = [then, command, claim](wire::Request request) mutable {
      // The claim goes only to a call whose command, once fully read, is the one it was made for.
      // This closure then lets go of its own hold, so that it does not keep the claim while the
      // request is served.
      if (request.call && request.call->command == *command) request.call->claim = claim;
      claim.reset();
      then(std::move(request));
    };
  }
  // One too long to be read is refused at once.
  if (message.size() < wire::long_message_bytes || message.size() > wire::max_message_bytes) {
    return then(wire::read_request(message));
  }
  auto reading = [this, message = std::move(message), then](std::stop_token) mutable {
    // Shared, so that the closure posted below can be copied without copying the request.
    auto request = std::make_shared<wire::Request>(wire::read_request(message));
    // Frees the message's text before the request waits its turn on the window thread.
    message = {};
    state_.desktop.post([request, then] { then(std::move(*request)); });
  };
  // The task took a copy of `then`, so the one here is still whole and can report that the desk is
  // stopping.
  if (!state_.tasks.start("reading a call", std::move(reading))) {
    then({nullptr, std::unexpected(Stopped().what())});
  }
}

void Bridge::dispatch(std::string_view window_label, commands::Call call,
                      commands::Responder respond) {
  if (!call.command.starts_with("plugin:")) {
    return commands_.dispatch(state_, std::move(call), std::move(respond));
  }
  // A refused grant, arguments that cannot be read and a task that would not start all throw, and
  // all become the call's error reply.
  try {
    auto outcome = (this->*granted(call.command, window_label))(call.args);
    if (auto* reply = std::get_if<std::string>(&outcome)) return respond(std::move(*reply));
    const auto task = [work = std::get<Work>(outcome), respond](const std::stop_token& stop) {
      // The work runs after the outer `try` has been left, so it must catch its own failures or
      // the page would get no answer.
      try {
        respond(work(stop));
      } catch (const std::exception& failure) {
        respond(std::unexpected(failure.what()));
      }
    };
    // A task that did not start never answers, so throwing here still gives one reply.
    if (!state_.tasks.start(call.command, task)) throw Stopped();
  } catch (const std::exception& failure) {
    respond(std::unexpected(failure.what()));
  }
}

/// The page keeps its own listeners. It asks only to learn whether it may have any.
Bridge::Outcome Bridge::listen(const json::Node&) { return nothing; }

Bridge::Outcome Bridge::resolve_directory(const json::Node&) {
  // Whichever directory is asked for, the answer is the data folder.
  return json::write(state_.data_dir.string());
}

Bridge::Outcome Bridge::media_url(const json::Node& args) {
  // The path is not held against a scope here; the media server does that when the address is
  // fetched. The first address made also starts that server listening.
  return json::write(media_.url_for(json::read_node<PathArgument>(args).path));
}

Bridge::Outcome Bridge::open_url(const json::Node& args) {
  const auto url = json::read_node<UrlArgument>(args).url;
  // Compared as written, so a scheme in capitals is refused.
  if (std::ranges::none_of(openable_schemes,
                           [&](auto scheme) { return url.starts_with(scheme); })) {
    throw Refusal("Not allowed to open url {}", text::quoted(url));
  }
  platform::open_url(url);
  return nothing;
}

fs::path Bridge::openable(const json::Node& args) const {
  const auto path = json::read_node<PathArgument>(args).path;
  // Handlers pass on the resolved file, not the text the page sent, while the refusal quotes that
  // text.
  auto file = resolve_in_scope(state_.data_dir, opener_scope, path);
  if (!file) throw Refusal("Not allowed to open path {}", text::quoted(path));
  return std::move(*file);
}

Bridge::Outcome Bridge::open_path(const json::Node& args) {
  platform::open_path(openable(args));
  return nothing;
}

/// Within the same scope as opening, or a page could learn which paths exist.
Bridge::Outcome Bridge::reveal_item_in_dir(const json::Node& args) {
  // The opener is waited for a moment, which the window thread must not be.
  return [file = openable(args)](const std::stop_token& stop) {
    platform::reveal(file, stop);
    return nothing;
  };
}

Bridge::Outcome Bridge::voices(const json::Node&) {
  return [](const std::stop_token& stop) { return json::write(espeak::voices(stop)); };
}

Bridge::Outcome Bridge::find_voice(const json::Node& args) {
  // The arguments are read now, because the call that owns them is gone once `dispatch` returns,
  // which may be before the work runs.
  return [wish = json::read_node<VoiceWish>(args)](const std::stop_token& stop) {
    return json::write(espeak::find_voice(espeak::voices(stop), wish.name, wish.lang).id);
  };
}

Bridge::Outcome Bridge::speak(const json::Node& args) {
  // This must come before `speech_` is copied below: it stops the line being spoken and puts a
  // fresh source in place. The other way round, the new line would hold the source just stopped
  // and be cut off.
  cancel_speech(args);
  return [line = json::read_node<Utterance>(args), speech = speech_](const std::stop_token& quit) {
    // Speech ends by a later cancel or by the task being stopped, but the voice watches one token.
    // This passes the task's stop on to it; copies of a stop source share one state, so stopping
    // the temporary is enough.
    const std::stop_callback cut_short{quit, [&] { std::stop_source{speech}.request_stop(); }};
    espeak::speak(line.text, line.voice, line.rate, speech.get_token());
    return nothing;
  };
}

Bridge::Outcome Bridge::cancel_speech(const json::Node&) {
  // A stopped source stays stopped, so it is swapped for a new one that the next line can use.
  std::exchange(speech_, {}).request_stop();
  return nothing;
}

}  // namespace reva::desktop
