#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>

#include "generation/generator.hpp"
#include "support/sandbox.hpp"
#include "support/tutor.hpp"

namespace reva::generator {

/// So many words that no check objects to.
std::string filler(std::size_t words);
/// The scripted tutor's lesson, which passes every check.
std::string good_body();
std::string section_of(std::string_view body, std::string_view title);
std::string with_section(std::string_view body, std::string_view title, std::string_view text);
std::string without_hint(std::string_view body, std::string_view title);

/// A generator whose default runner is the scripted tutor.
class WithTutor : public testing::Test {
 protected:
  WithTutor();

  test::Tutor tutor;
  Guarded<std::vector<std::string>> said;
  agents::Runner runner;
  agents::Selection selection;
  research::Researcher researcher;
  Generator generator;
};

}  // namespace reva::generator
