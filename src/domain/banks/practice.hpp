#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/time.hpp"
#include "domain/placement/bank.hpp"
#include "storage/sqlite.hpp"

/// Extra questions to practise with, one bank to a course. No check ever draws on them.
namespace reva::domain::banks {

struct StoredBank {
  placement::Bank bank;
  std::string written_at;
};

struct StageCount {
  std::string stage;
  std::string label;
  std::size_t count = 0;
};
BOOST_DESCRIBE_STRUCT(StageCount, (), (stage, label, count))

enum class BankSource { Bundled, Written, None };
BOOST_DESCRIBE_ENUM(BankSource, Bundled, Written, None)

/// The other bank: the one that the course's checks draw on.
struct ChecksBank {
  BankSource source = BankSource::None;
  std::size_t questions = 0;
};
BOOST_DESCRIBE_STRUCT(ChecksBank, (), (source, questions))

struct PracticeView {
  std::string course_id;
  /// Voided questions are listed, but counted nowhere.
  std::vector<placement::Question> questions;
  std::vector<StageCount> per_stage;
  std::size_t usable = 0;
  std::optional<std::string> written_at;
  ChecksBank checks_bank;
};
BOOST_DESCRIBE_STRUCT(PracticeView, (),
                      (course_id, questions, per_stage, usable, written_at, checks_bank))

std::optional<StoredBank> stored(Connection& db, std::string_view course_id);
void store(Connection& db, std::string_view course_id, const placement::Bank& bank, Instant now);

PracticeView view(Connection& db, std::string_view course_id);
/// Leaves out a question whose prompt the bank already holds, and refuses if none is left.
PracticeView add(Connection& db, std::string_view course_id,
                 const std::vector<placement::Question>& questions, Instant now);
PracticeView void_question(Connection& db, std::string_view course_id, std::string_view question_id,
                           std::string_view reason, Instant now);
PracticeView clear(Connection& db, std::string_view course_id);

}  // namespace reva::domain::banks
