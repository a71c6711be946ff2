/*
 * Assembles the text of a request from embedded templates, from the inside out. A learner dossier,
 * if there is one, goes in front of the request, the teaching contract goes in front of both, and
 * the course's texts are filled in last. A course that is not in the catalogue is no error: its id
 * and two general sentences stand in.
 */
#include "generation/prompts.hpp"

#include <fmt/core.h>

#include "base/embedded.hpp"
#include "base/text.hpp"
#include "catalog/catalog.hpp"

namespace reva::generator {
namespace {

constexpr std::string_view default_context =
    "First-principles explanations supported by observable practice.";
constexpr std::string_view default_outcome =
    "Complete a practical artifact and explain the evidence behind its design.";

}  // namespace

std::string prompt(std::string_view name, PromptValues values) {
  return text::fill(text::trim_end(embedded::file(fmt::format("prompts/{}.txt", name))), values);
}

std::string prepend_first_principles(std::string_view request, Domain domain) {
  const auto sequence = prompt(domain == Domain::Language ? "generation/sequence-language"
                                                          : "generation/sequence-software");
  return fmt::format("{}\n\n{}", prompt("generation/pedagogy", {{"DOMAIN_SEQUENCE", sequence}}),
                     request);
}

std::string with_pedagogy(std::string_view request, std::string_view course_id, Domain domain) {
  const auto* course = catalog::course(course_id);
  const PromptValues focus{{"{{FOCUS}}", course_id},
                           {"{{FOCUS_LABEL}}", course ? course->label : course_id},
                           {"{{FOCUS_CONTEXT}}", course ? course->context : default_context},
                           {"{{MONTH_OUTCOME}}", course ? course->outcome : default_outcome}};
  auto filled = prepend_first_principles(request, domain);
  // Replacement runs over the joined text, so these placeholders also work inside the request and
  // the dossier. The keys carry their braces because they are searched for as they stand, unlike
  // the bare names given to prompt.
  for (const auto& [place, value] : focus) filled = text::replace_all(filled, place, value);
  return filled;
}

std::string with_teacher(std::string_view dossier, std::string_view request,
                         std::string_view course_id) {
  // A blank dossier skips the preamble, so no empty learner section is sent.
  if (text::is_blank(dossier)) return with_pedagogy(request, course_id);
  const auto preamble = prompt("lesson/tutor-preamble", {{"DOSSIER", text::trim(dossier)}});
  return with_pedagogy(fmt::format("{}\n\n{}", preamble, request), course_id);
}

}  // namespace reva::generator
