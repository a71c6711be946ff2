/*
 * Turns a stored JSON cell into one of three record types and back, giving callers one way to list
 * and replace the tutors inside. `each_tutor` alone knows where each type keeps them, and both
 * `tutors` and `set` go through it, so the places one reports are those the other accepts.
 */
#include "portability/record_cells.hpp"

#include "agents/runner_id.hpp"
#include "base/error.hpp"
#include "base/json.hpp"
#include "base/text.hpp"

namespace reva::domain::portability {
namespace {

using enrollment::EnrollmentConfiguration;
using enrollment::TutorPreference;

constexpr std::string_view own_place = "tutor";
constexpr std::string_view owner_place = "owner/tutor";

/// Hands each tutor of a record to `visit`, with its place in the record.
template <class Visit>
void each_tutor(auto& record, const Visit& visit) {
  using Record = std::remove_cvref_t<decltype(record)>;
  // A configuration yields only "tutor", and a request only "owner/tutor". A context yields
  // "tutor", plus "owner/tutor" when a daily routine owns it. A request with another owner
  // therefore has no tutor at all.
  if constexpr (!std::same_as<Record, sessions::PlanSession>) visit(own_place, record.tutor);
  if constexpr (!std::same_as<Record, EnrollmentConfiguration>) {
    if (auto* routine = std::get_if<sessions::DailyRoutineOwner>(&record.owner)) {
      visit(owner_place, routine->tutor);
    }
  }
}

}  // namespace

RecordCell RecordCell::parse(CellRecord record, std::string_view text) {
  switch (record) {
    case CellRecord::Configuration: return RecordCell{json::read<EnrollmentConfiguration>(text)};
    case CellRecord::Context: return RecordCell{json::read<sessions::Context>(text)};
    case CellRecord::Request: break;
  }
  return RecordCell{json::read<sessions::PlanSession>(text)};
}

std::optional<RecordCell> RecordCell::try_read(CellRecord record, std::string_view text) {
  try {
    return parse(record, text);
  } catch (const json::Error&) {
    // Only a reading error becomes an empty answer; other exceptions pass through.
    return std::nullopt;
  }
}

RecordCell RecordCell::read(const TutorColumn& where, std::string_view id, std::string_view text) {
  auto cell = [&] {
    try {
      return parse(where.record, text);
    } catch (const json::Error& error) {
      throw Refusal(
          "this archive holds settings this desk cannot read in {} ({}): {}; nothing was changed",
          where.table, text::quoted(id), text::quoted(error.what()));
    }
  }();
  // This check is not in `parse`, so `try_read` still accepts a cell whose runner is unknown.
  for (const auto& [place, tutor] : cell.tutors()) {
    if (agents::parse_runner(tutor.provider)) continue;
    throw Refusal(
        "this archive names a tutor this desk does not know in {} ({}): {}; nothing was changed",
        where.table, text::quoted(id), text::quoted(tutor.provider));
  }
  return cell;
}

RecordCell::Tutors RecordCell::tutors() const {
  Tutors tutors;
  std::visit(
      [&](const auto& record) {
        each_tutor(record, [&](std::string_view place, const TutorPreference& tutor) {
          tutors.emplace(place, tutor);
        });
      },
      record_);
  return tutors;
}

void RecordCell::set(std::string_view place, const TutorPreference& tutor) {
  std::visit(
      [&](auto& record) {
        each_tutor(record, [&](std::string_view at, TutorPreference& held) {
          // A place the record lacks matches nothing, and the record stays as it was.
          if (at == place) held = tutor;
        });
      },
      record_);
}

std::optional<std::string> RecordCell::course() const {
  if (const auto* context = std::get_if<sessions::Context>(&record_)) {
    return context->course.course_id;
  }
  if (const auto* request = std::get_if<sessions::PlanSession>(&record_)) {
    if (const auto* routine = std::get_if<sessions::DailyRoutineOwner>(&request->owner)) {
      return routine->course.course_id;
    }
  }
  // A configuration never names its course here; callers take it from the SQL in
  // `TutorColumn::course`.
  return std::nullopt;
}

// The result can differ from the text read even when no tutor changed, for instance in spacing, so
// callers compare the two to decide whether to store it.
std::string RecordCell::text() const {
  return std::visit([](const auto& record) { return json::write(record); }, record_);
}

}  // namespace reva::domain::portability
