/*
 * Finds and rewrites the tutor commands buried in a JSON cell. One walk over the tree,
 * `each_command`, serves reading, listing and writing, so a place from `commands` or `places` can
 * be handed to `set` and means the same member. `repeated_key` walks separately and finds objects
 * whose keys do not name one member each. Changes stay in the parsed tree until `text` writes it
 * out.
 */
#include "portability/tutor_cells.hpp"

#include <set>

#include "portability/archive.hpp"

namespace reva::domain::portability {
namespace {

using json::Node;

constexpr std::string_view command_key = "custom_agent_bin";

// Builds paths such as "course/tutors/0/custom_agent_bin"; a step at the root gets no leading
// slash.
std::string place_of(std::string_view within, std::string_view step) {
  return within.empty() ? std::string{step} : fmt::format("{}/{}", within, step);
}

/// Hands each member keyed as a tutor's command to `visit`, with its place.
template <class Tree, class Visit>
void each_command(Tree& node, const std::string& within, const Visit& visit) {
  // `Tree` is deduced as const or not, so one walk gives `set` a writable value and the readers a
  // const one.
  if (auto* items = std::get_if<Node::Array>(&node.content)) {
    for (std::size_t at = 0; at < items->size(); ++at) {
      each_command((*items)[at], place_of(within, std::to_string(at)), visit);
    }
  } else if (auto* members = std::get_if<Node::Object>(&node.content)) {
    for (auto& member : *members) {
      const auto place = place_of(within, member.key);
      // A match is not searched further, even when its value is an object.
      if (member.key == command_key) {
        visit(place, member.value);
      } else {
        each_command(member.value, place, visit);
      }
    }
  }
}

std::optional<std::string> repeated_in(const Node& node) {
  if (const auto* items = node.as<Node::Array>()) {
    for (const auto& item : *items) {
      if (auto key = repeated_in(item)) return key;
    }
  } else if (const auto* members = node.as<Node::Object>()) {
    // Keys are compared within one object only, so the same key in two sibling objects is no
    // repeat. The views borrow from `node`, which outlives the set.
    std::set<std::string_view> keys;
    for (const auto& member : *members) {
      if (!keys.insert(member.key).second) return member.key;
      if (auto key = repeated_in(member.value)) return key;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<TutorCell> TutorCell::read(std::string_view text) {
  try {
    return TutorCell{Node::parse(text)};
  } catch (const json::Error&) {
    return std::nullopt;
  }
}

std::optional<std::string> TutorCell::repeated_key() const { return repeated_in(root_); }

TutorCell::Commands TutorCell::commands() const {
  Commands commands;
  each_command(root_, "", [&](const std::string& place, const Node& value) {
    // A null or a number under the key is passed over here, while `places` still lists it.
    if (const auto* command = value.as<std::string>()) commands.emplace(place, *command);
  });
  return commands;
}

std::vector<std::string> TutorCell::places() const {
  std::vector<std::string> places;
  each_command(root_, "", [&](const std::string& place, const Node&) { places.push_back(place); });
  return places;
}

void TutorCell::set(std::string_view place, const std::optional<std::string>& command) {
  each_command(root_, "", [&](const std::string& at, Node& value) {
    // The walk goes on after a match, so a place that occurs twice through a repeated key is set
    // both times. An unknown place changes nothing.
    if (at != place) return;
    if (command) {
      value.content = *command;
    } else {
      value.content = std::monostate{};
    }
  });
}

std::optional<std::string> TutorCell::course() const {
  const auto* course = root_.find("course");
  const auto* id = course ? course->find("course_id") : nullptr;
  const auto* text = id ? id->as<std::string>() : nullptr;
  return text ? std::optional{*text} : std::nullopt;
}

std::string TutorCell::text() const { return plain_text(root_); }

}  // namespace reva::domain::portability
