#pragma once

#include <gmock/gmock.h>

#include "base/env.hpp"
#include "base/lists.hpp"
#include "base/time.hpp"
#include "storage/config.hpp"
#include "support/database.hpp"
#include "support/enrolment.hpp"
#include "support/sandbox.hpp"

namespace reva::test {

/// Matches a JSON object that has at least these members, which are given as JSON text.
MATCHER_P(Has, members, "") {
  const Json wanted = json::parse(members);
  for (const auto& [key, value] : wanted.items()) {
    if (arg.contains(key) && arg[key] == value) continue;
    *result_listener << "whose " << key << " is " << json::write(json::at(arg, "/" + key));
    return false;
  }
  return true;
}

/// One member of each object of a list, as JSON text.
inline std::string column(const Json& list, const std::string& key) {
  return json::write(lists::map(list, [&](const Json& item) { return item.at(key); }));
}

/// The object of a list whose `key` has this value.
inline Json item_with(const Json& list, const std::string& key, const Json& value) {
  const auto* found = lists::find(list, value, [&](const Json& item) { return item.at(key); });
  return found ? *found : Json{};
}

/// A desk whose study day is a Wednesday of the past, so that each of its appointments is due.
class ClassroomDesk : public testing::Test {
 protected:
  static constexpr const char* wednesday = "2024-03-06";

  ClassroomDesk() {
    set_env("VELLACORD_DATE", wednesday);
    install_script("systemctl", "exit 0");
  }

  void SetUp() override { start(); }
  void start(std::vector<std::string> flags = {}) { desk.emplace(std::move(flags)); }
  void move_to_day(const std::string& day) {
    set_env("VELLACORD_DATE", day);
    desk->restart();
  }

  /// `args` is JSON text.
  Json call(std::string_view command, std::string_view args = "{}") {
    return desk->call(command, json::parse(args));
  }
  std::string rejection(std::string_view command, std::string_view args) {
    return desk->rejection(command, json::parse(args));
  }

  Json app_state() { return call("get_app_state"); }
  Json program(const std::string& id) {
    return item_with(app_state()["classroom_programs"], "subject_id", id);
  }

  /// Adds a study time on Wednesdays, with `more` merged over it, and gives all study times.
  Json book(const std::string& id, int hour, std::string_view more = "{}") {
    Json input = {
        {"subject_id", id}, {"hour", hour}, {"minute", 0}, {"weekdays", {3}}, {"enabled", true}};
    input.merge_patch(json::parse(more));
    return desk->call("upsert_classroom_slot", {{"input", input}});
  }

  static Json settings(const std::string& id, bool enabled) {
    return {{"input",
             {{"subject_id", id},
              {"enabled", enabled},
              {"agent", "claude"},
              {"model", "opus"},
              {"session_minutes", 30}}}};
  }

  /// Finishes setup, and enrols in a class that meets on Wednesdays. That happens the day before,
  /// since a time that has passed when its class is set up is let go rather than owed.
  void attend(const std::string& id, int hour, std::string_view more = "{}") {
    const std::string day = *env::get("VELLACORD_DATE");
    move_to_day(time::format_date(*time::parse_date(day) - std::chrono::days{1}));
    db::set_config(db, "onboarded", "1");
    book(id, hour, more);
    enrol(*desk, id);
    desk->call("configure_classroom_program", settings(id, true));
    move_to_day(day);
  }

  Connection db = seeded_database();
  std::optional<Desk> desk;
};

}  // namespace reva::test
