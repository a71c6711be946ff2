#pragma once

#include <array>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/events.hpp"
#include "commands/handler.hpp"

namespace reva::commands {

/// Every command by name. A line such as
///
///     table.sync("skip_appointment", skip_appointment, {"occurrenceId"});
///
/// is all that a command needs: its argument and reply types come from the handler.
class Table {
 public:
  /// One key for each keyed parameter of a handler, in order.
  template <class... Parameters>
  using KeysFor = std::array<std::string_view, (0 + ... + is_keyed<Parameters>)>;

  /// A command that is answered on the window thread, so it must be quick.
  template <class Reply, class... Parameters>
  void sync(std::string_view name, Reply (*handler)(Parameters...),
            KeysFor<Parameters...> keys = {}) {
    add(name, entry(handler, keys, false));
  }

  /// A command that runs as a background task and may take as long as it needs.
  template <class Reply, class... Parameters>
  void async(std::string_view name, Reply (*handler)(Parameters...),
             KeysFor<Parameters...> keys = {}) {
    add(name, entry(handler, keys, true));
  }

  /// A command that runs as a background task and claims the desk the moment its call arrives,
  /// before its arguments are read: `claim` makes what its handler's `Claim&` is handed.
  template <class Reply, class... Parameters>
  void async(std::string_view name, Reply (*handler)(Parameters...), Claim::Make claim,
             KeysFor<Parameters...> keys = {}) {
    static_assert((std::same_as<std::remove_cvref_t<Parameters>, Claim> || ...),
                  "a claiming handler takes its claim");
    auto claiming = entry(handler, keys, true);
    claiming.claim = claim;
    add(name, std::move(claiming));
  }

  /// An event that the back end sends. Listing it here gives the interface its name and payload.
  template <class Payload>
  void event(const Event<Payload>& event) {
    add_event(event.name, [](json::TypeScript& types) {
      return types.type_of<Payload>(json::TypeScript::Use::Written);
    });
  }

  /// A number of the back end's rules that the interface puts into words, such as a limit. It is
  /// written into the interface's types, so that the two sides cannot drift.
  void constant(std::string_view name, double value);
  /// A list of the back end's own words that the interface shows, such as the sections' titles.
  void constant(std::string_view name, std::span<const std::string_view> words);

  /// What the command's call claims as it arrives, on the window thread; nothing for most commands.
  std::shared_ptr<Claim> claim(state::AppState& state, std::string_view command) const;

  /// Answers exactly once: before returning, or later from the command's task. A call that claims
  /// the desk and arrived without its claim takes it here.
  void dispatch(state::AppState& state, Call call, Responder respond) const;

  /// The interface's view of all commands and of the records they carry.
  std::string typescript() const;

  /// The names of all commands, and of all events, in order.
  std::vector<std::string_view> commands() const;
  std::vector<std::string_view> events() const;

 private:
  struct Entry {
    bool asynchronous;
    std::vector<std::string_view> keys;
    std::function<std::string(Arguments&)> run;
    std::string (*signature)(json::TypeScript&, Keys);
    Claim::Make claim = nullptr;

    Answer answer(state::AppState& state, const Call& call, std::stop_token stop) const;
    std::shared_ptr<Claim> claimed(state::AppState& state) const;
  };

  template <class Reply, class... Parameters>
  static Entry entry(Reply (*handler)(Parameters...), Keys keys, bool asynchronous) {
    return {asynchronous,
            {keys.begin(), keys.end()},
            [handler](Arguments& arguments) { return commands::invoke(handler, arguments); },
            signature<Reply, Parameters...>};
  }

  using PayloadType = std::string (*)(json::TypeScript&);

  void add(std::string_view name, Entry entry);
  void add_event(std::string_view name, PayloadType payload);
  void add_constant(std::string_view name, std::string written);

  std::map<std::string_view, Entry> entries_;
  std::map<std::string_view, PayloadType> events_;
  /// Each written as the interface's source gives it.
  std::map<std::string_view, std::string> constants_;
};

}  // namespace reva::commands
