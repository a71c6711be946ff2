#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

#include <fmt/core.h>

namespace reva {

/// The desk says no. `what()` is the whole sentence that the learner reads.
class Refusal : public std::runtime_error {
 public:
  explicit Refusal(const std::string& sentence) : runtime_error(sentence) {}

  template <class First, class... Rest>
  Refusal(fmt::format_string<const First&, const Rest&...> form, const First& first,
          const Rest&... rest)
      : runtime_error(fmt::format(form, first, rest...)) {}
};

/// A long call ended early because its stop token asked it to.
class Stopped : public std::runtime_error {
 public:
  Stopped() : runtime_error("The work was stopped.") {}
};

/// A failed system call, worded "Permission denied (os error 13)".
class OsError : public std::runtime_error {
 public:
  explicit OsError(int number) : OsError(std::error_code{number, std::generic_category()}) {}
  explicit OsError(std::error_code code)
      : runtime_error(fmt::format("{} (os error {})", code.message(), code.value())), code_(code) {}

  std::error_code code() const { return code_; }

 protected:
  /// A failure the desk found itself, worded for the learner.
  OsError(std::error_code code, const std::string& sentence)
      : runtime_error(sentence), code_(code) {}

 private:
  std::error_code code_;
};

}  // namespace reva
