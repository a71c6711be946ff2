#pragma once

#include <exception>
#include <string_view>
#include <type_traits>

#include <fmt/core.h>

#include "base/enums.hpp"

/// The developer's log, on standard error. A line's target is the file that wrote it
/// ("agents::runner"), and `VELLACORD_LOG=warn,agents=debug` chooses levels by target.
namespace reva::log {

enum class Level { Off, Error, Warn, Info, Debug, Trace };
BOOST_DESCRIBE_ENUM(Level, Off, Error, Warn, Info, Debug, Trace)

/// Reads `VELLACORD_LOG` and `VELLACORD_LOG_STYLE`. Call it before any thread starts.
void configure();

/// The most talkative level that `filter` lets through for `target`.
Level level_for(std::string_view filter, std::string_view target);

void write(Level level, std::string_view file, std::string_view form, fmt::format_args values);

/// A checked format string that remembers where it was written.
template <class... Values>
struct BasicForm {
  consteval BasicForm(const char* form, const char* file = __builtin_FILE())
      : text(form), file(file) {
    [[maybe_unused]] const fmt::format_string<const Values&...> checked{text};
  }

  std::string_view text;
  std::string_view file;
};

template <class... Values>
using Form = BasicForm<std::type_identity_t<Values>...>;

template <class... Values>
void error(Form<Values...> form, const Values&... values) {
  write(Level::Error, form.file, form.text, fmt::make_format_args(values...));
}

template <class... Values>
void warn(Form<Values...> form, const Values&... values) {
  write(Level::Warn, form.file, form.text, fmt::make_format_args(values...));
}

template <class... Values>
void info(Form<Values...> form, const Values&... values) {
  write(Level::Info, form.file, form.text, fmt::make_format_args(values...));
}

template <class... Values>
void debug(Form<Values...> form, const Values&... values) {
  write(Level::Debug, form.file, form.text, fmt::make_format_args(values...));
}

/// Runs a step whose failure is only logged, as "`complaint`: the error".
template <class Step>
void on_failure(Level level, std::string_view complaint, Step step,
                const char* file = __builtin_FILE()) {
  try {
    step();
  } catch (const std::exception& failure) {
    write(level, file, "{}: {}", fmt::make_format_args(complaint, failure.what()));
  }
}

}  // namespace reva::log
