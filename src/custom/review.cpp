/*
 * Keeps the tutor's findings on a draft as one JSON list in the class's row. A new review is
 * merged into that list, so statuses and notes already given survive a rereading, and single
 * findings are then settled by their index. Each change reads the row, rewrites the whole list and
 * answers with a freshly built view.
 */
#include "custom/review.hpp"

#include "base/text.hpp"

namespace reva::domain::custom {
namespace {

constexpr std::string_view statuses[] = {"open", "fixed", "dismissed"};

std::vector<ReviewFinding> stored_review(const Row& stored) {
  if (!stored.review_json) return {};
  return db::from_json<std::vector<ReviewFinding>>(*stored.review_json);
}

void store_review(Connection& db, std::string_view id, const std::vector<ReviewFinding>& review) {
  db.run("UPDATE custom_courses SET review_json = ?2, updated_at = ?3 WHERE id = ?1", id,
         json::write(review), now());
}

}  // namespace

std::string kept_note(std::string_view note) {
  return std::string{text::first_chars(text::trim(note), note_chars)};
}

std::set<std::string> finding_words(std::string_view message) {
  const std::string lowered = text::lower(message);
  std::set<std::string> words;
  std::string word;
  const auto finish = [&] {
    // The limit counts bytes, not letters: "io" is dropped, but "né" has three bytes and stays.
    // "The API isn't stable" gives the, api, isn and stable.
    if (word.size() > 2) words.insert(word);
    word.clear();
  };
  std::size_t at = 0;
  while (at < lowered.size()) {
    const std::size_t start = at;
    const char32_t character = unicode::next(lowered, at);
    if (unicode::is_alphanumeric(character)) {
      word.append(lowered, start, at - start);
    } else {
      finish();
    }
  }
  // A message that ends in a word has no separator after it to close that word.
  finish();
  return words;
}

bool same_finding(const ReviewFinding& earlier, const ReviewFinding& latest) {
  if (earlier.topic != latest.topic) return false;
  if (text::equal_ignoring_ascii_case(text::trim(earlier.message), text::trim(latest.message))) {
    return true;
  }
  const auto left = finding_words(earlier.message);
  const auto right = finding_words(latest.message);
  const auto shared = static_cast<std::size_t>(
      std::ranges::count_if(left, [&](const std::string& word) { return right.contains(word); }));
  const std::size_t either = left.size() + right.size() - shared;
  // Sets of 4 and 5 words with 3 in common make 6 distinct words, and 2 * 3 >= 6 is a match; with
  // 2 in common it is 4 against 7 and is not. Without the first test, two messages without words
  // would match as 0 >= 0.
  return either >= 1 && 2 * shared >= either;
}

std::vector<ReviewFinding> merge_reviews(const std::vector<ReviewFinding>& earlier,
                                         std::vector<ReviewFinding> latest) {
  std::vector<bool> taken(earlier.size(), false);
  for (auto& finding : latest) {
    finding.status = open();
    finding.note.clear();
    finding.carried = false;
    for (std::size_t index = 0; index < earlier.size(); ++index) {
      // An earlier finding is used up by the first new one that repeats it, so its status cannot
      // pass to two.
      if (taken[index] || !same_finding(earlier[index], finding)) continue;
      taken[index] = true;
      finding.status = earlier[index].status;
      finding.note = earlier[index].note;
      break;
    }
  }
  for (std::size_t index = 0; index < earlier.size(); ++index) {
    if (taken[index]) continue;
    latest.push_back(earlier[index]);
    // A carried finding keeps its own status and note, so one that was settled stays settled.
    latest.back().carried = true;
  }
  return latest;
}

CustomCourseView save_review(Connection& db, std::string_view id,
                             const std::vector<ReviewFinding>& findings,
                             const std::optional<std::string>& read_hash) {
  const Row stored = row(db, id);
  store_review(db, id, merge_reviews(stored_review(stored), findings));
  // Starts from the stored marks, so that setting the review's hash does not wipe the mark set by
  // `mark_read`.
  Marks marks = marks_of(stored.checks_json);
  marks.review_hash = read_hash.value_or(draft_hash(stored.draft_json));
  save_marks(db, id, marks);
  return get(db, id);
}

CustomCourseView resolve_finding(Connection& db, std::string_view id, std::size_t index,
                                 std::string_view status, std::string_view note) {
  if (std::ranges::find(statuses, status) == std::end(statuses)) {
    throw Refusal("a finding is open, fixed or dismissed");
  }
  const Row stored = row(db, id);
  if (!stored.review_json) throw Refusal("the tutor has not read this class back");
  auto review = stored_review(stored);
  if (index >= review.size()) throw Refusal("that finding is not in the review");
  review[index].status = std::string{status};
  review[index].note = kept_note(note);
  store_review(db, id, review);
  return get(db, id);
}

}  // namespace reva::domain::custom
