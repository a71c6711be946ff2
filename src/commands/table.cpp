#include "commands/table.hpp"

#include <fmt/format.h>

#include "base/error.hpp"
#include "base/incoming.hpp"
#include "base/lists.hpp"
#include "base/scope_exit.hpp"
#include "base/text.hpp"
#include "shell/state.hpp"

namespace reva::commands {

void Table::dispatch(AppState& state, Call call, Responder respond) const {
  const auto found = entries_.find(call.command);
  if (found == entries_.end()) {
    return respond(
        std::unexpected(fmt::format("Command {} not found", text::quoted(call.command))));
  }
  const auto& [name, entry] = *found;
  if (entry.claim && !call.claim) call.claim = entry.claimed(state);
  if (!entry.asynchronous) return respond(entry.answer(state, call, {}));

  // The call is let go before the answer leaves: it may hold an archive's text, which the desk
  // then gives back as the task ends, and what it claimed of the desk.
  auto work = [&state, entry = entry, call = std::move(call),
               respond](std::stop_token stop) mutable {
    auto answer = entry.answer(state, std::exchange(call, {}), std::move(stop));
    respond(std::move(answer));
  };
  if (!state.tasks.start(std::string{name}, std::move(work))) {
    respond(std::unexpected(Stopped().what()));
  }
}

std::string Table::typescript() const {
  json::TypeScript types;
  std::string commands = "export interface Commands {\n";
  for (const auto& [name, entry] : entries_) {
    commands += fmt::format("  {}: {};\n", name, entry.signature(types, entry.keys));
  }
  std::string events = "export interface Events {\n";
  for (const auto& [name, payload] : events_) {
    events += fmt::format("  '{}': {};\n", name, payload(types));
  }
  std::string constants;
  for (const auto& [name, value] : constants_) {
    constants += fmt::format("export const {} = {};\n", name, value);
  }
  return "// Written by the build from the back end's records and command table. Do not edit.\n\n" +
         types.render(commands + "}\n\n" + events + "}\n") + "\n" + constants;
}

void Table::constant(std::string_view name, double value) {
  add_constant(name, fmt::format("{}", value));
}

void Table::constant(std::string_view name, std::span<const std::string_view> words) {
  std::vector<std::string> written;
  for (const auto word : words) written.push_back(Json(std::string{word}).dump());
  add_constant(name, fmt::format("[{}] as const", fmt::join(written, ", ")));
}

void Table::add_constant(std::string_view name, std::string written) {
  if (!constants_.emplace(name, std::move(written)).second) {
    throw std::logic_error(fmt::format("the constant {} is given twice", name));
  }
}

std::vector<std::string_view> Table::commands() const {
  std::vector<std::string_view> names;
  for (const auto& [name, entry] : entries_) names.push_back(name);
  return names;
}

std::vector<std::string_view> Table::events() const {
  std::vector<std::string_view> names;
  for (const auto& [name, payload] : events_) names.push_back(name);
  return names;
}

std::shared_ptr<Claim> Table::claim(AppState& state, std::string_view command) const {
  const auto found = entries_.find(command);
  if (found == entries_.end() || !found->second.claim) return nullptr;
  return found->second.claimed(state);
}

std::shared_ptr<Claim> Table::Entry::claimed(AppState& state) const {
  try {
    return claim(state);
  } catch (const std::exception& failure) {
    // Answered as the handler's own failures are, once the call has been read.
    return std::make_shared<Claim>(incoming::report(failure.what()));
  }
}

Answer Table::Entry::answer(AppState& state, const Call& call, std::stop_token stop) const {
  // Whatever the handler left claimed, a refused one say, is let go before the answer leaves.
  const ScopeExit let_go{[&] {
    if (call.claim) call.claim->release();
  }};
  try {
    Arguments arguments{state, call, keys, std::move(stop)};
    return run(arguments);
  } catch (const std::exception& failure) {
    // Whatever a refusal quotes (an address, a proxy, a setting) reaches the learner masked.
    return std::unexpected(incoming::report(failure.what()));
  }
}

void Table::add(std::string_view name, Entry entry) {
  if (lists::contains(entry.keys, "")) {
    throw std::logic_error(fmt::format("an argument of {} has no key", name));
  }
  if (!entries_.emplace(name, std::move(entry)).second) {
    throw std::logic_error(fmt::format("{} is registered twice", name));
  }
}

void Table::add_event(std::string_view name, PayloadType payload) {
  if (!events_.emplace(name, payload).second) {
    throw std::logic_error(fmt::format("the event {} is listed twice", name));
  }
}

}  // namespace reva::commands
