#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/text.hpp"

namespace reva::db {

/// Storage failed. Where it only refuses, with a sentence for the learner, it throws `Refusal`.
class DbError : public std::runtime_error {
 public:
  enum class Kind { Io, Sqlite, Json, InvalidFocus, InvalidCurriculum };

  static DbError io(std::string_view detail) { return {Kind::Io, "filesystem error: ", detail}; }
  static DbError sqlite(std::string_view detail) {
    return {Kind::Sqlite, "sqlite error: ", detail};
  }
  static DbError json(std::string_view detail) { return {Kind::Json, "json error: ", detail}; }
  static DbError invalid_focus(std::string_view focus) {
    return {Kind::InvalidFocus, "invalid focus: ", text::quoted(focus)};
  }
  static DbError invalid_curriculum(std::string_view slug, std::string_view reason) {
    return {Kind::InvalidCurriculum, fmt::format("invalid curriculum brief for {}: ", slug),
            reason};
  }

  Kind kind() const { return kind_; }
  /// The message without the words that name its kind.
  std::string_view detail() const { return what() + prefix_bytes_; }

 private:
  DbError(Kind kind, std::string_view prefix, std::string_view detail)
      : runtime_error(fmt::format("{}{}", prefix, detail)),
        kind_(kind),
        prefix_bytes_(prefix.size()) {}

  Kind kind_;
  std::size_t prefix_bytes_;
};

/// Reads stored JSON text; damage is a storage error.
template <class T>
T from_json(std::string_view text) {
  try {
    return json::read<T>(text);
  } catch (const json::Error& error) {
    throw DbError::json(error.what());
  }
}

/// Reads a record out of a free-form value that came from storage; damage is a storage error.
template <class T>
T from_value(const Json& value) {
  try {
    return json::from_value<T>(value);
  } catch (const json::Error& error) {
    throw DbError::json(error.what());
  }
}

/// Runs a step that works on files; its failure is a storage error.
template <class Step>
void on_disk(Step step) {
  try {
    step();
  } catch (const OsError& error) {
    throw DbError::io(error.what());
  }
}

}  // namespace reva::db
