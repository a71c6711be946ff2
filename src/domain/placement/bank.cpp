/*
 * Supplies question banks from two sources: an embedded file for built-in courses and the catalog
 * for a learner's own. `bank` picks the source by the kind of course and validates the result,
 * while `authored_bank` and `written_bank` hand theirs out unvalidated.
 */
#include "domain/placement/bank.hpp"

#include "base/crypto.hpp"
#include "base/embedded.hpp"
#include "base/error.hpp"
#include "base/lists.hpp"
#include "catalog/catalog.hpp"
#include "catalog/phases.hpp"

namespace reva::domain::placement {
namespace {

constexpr std::uint32_t supported_schema_version = 1;

struct Banks {
  std::uint32_t schema_version = 0;
  std::vector<Bank> courses;
};
BOOST_DESCRIBE_STRUCT(Banks, (), (schema_version, courses))

std::vector<Bank> read_authored_banks() {
  auto file = json::try_read<Banks>(embedded::file("seed/placement-banks.json"));
  // An unreadable file or another schema version leaves no banks at all, and `bank` then refuses
  // for each built-in course.
  if (!file || file->schema_version != supported_schema_version) return {};
  return std::move(file->courses);
}

Bank unvalidated_bank(std::string_view course_id) {
  if (catalog::is_custom(course_id)) {
    if (auto written = written_bank(course_id)) return std::move(*written);
    throw Refusal("this class has no question bank yet");
  }
  if (const Bank* authored = authored_bank(course_id)) return *authored;
  throw Refusal("diagnostic unavailable for this course");
}

}  // namespace

std::vector<Question> Bank::entry_questions(std::string_view stage) const {
  return lists::filter(questions, [&](const Question& question) {
    return !question.followup_for && question.entry_point == stage;
  });
}

// Hashes the written JSON, so a new order of questions changes the digest as much as a new
// wording.
std::string digest(const Bank& bank) { return crypto::sha256_hex(json::write(bank)); }

const Bank* authored_bank(std::string_view course_id) {
  // Read once, on first use. The pointers handed out stay valid because the list is not changed
  // afterwards.
  static const std::vector<Bank> banks = read_authored_banks();
  return lists::find(banks, course_id, &Bank::course_id);
}

std::optional<Bank> written_bank(std::string_view course_id) {
  auto written = catalog::custom_bank(course_id).and_then(json::try_from_value<Bank>);
  // Removed before validation, so one voided question can leave a stage with two entry questions,
  // and `bank` then refuses.
  if (written) std::erase_if(written->questions, std::mem_fn(&Question::voided));
  return written;
}

Bank bank(std::string_view course_id) {
  Bank found = unvalidated_bank(course_id);
  validate_bank(course_id, found);
  return found;
}

bool has_bank(std::string_view course_id) {
  // A built-in course needs no count here: having a bank is enough.
  if (!catalog::is_custom(course_id)) return authored_bank(course_id) != nullptr;
  const auto written = written_bank(course_id);
  return written && std::ranges::all_of(catalog::stage_phases, [&](std::string_view stage) {
           return written->entry_questions(stage).size() >= questions_per_stage;
         });
}

}  // namespace reva::domain::placement
