/*
 * Turns a lesson document into spreadsheet text in two steps: rows() flattens it into Row values,
 * and csv() writes them under a fixed header, sending each cell through field() for quoting. All
 * kinds of row share the same columns, so section and detail hold different things by kind, such
 * as the speaker and the translation for a dialogue line. Whether answers are shown is settled
 * before the document arrives; an answer that is absent there becomes an empty cell here.
 */
#include "portability/lesson_csv.hpp"

#include <cmath>
#include <limits>

#include "base/text.hpp"
#include "generation/lesson/sections.hpp"

namespace reva::lesson_export {
namespace {

Row row(std::string kind, std::string text) {
  return {.kind = std::move(kind), .text = std::move(text)};
}

// The key goes under section and the value under text, with no position, so a date row reads
// meta,,date,2 March.
Row meta(std::string key, std::string text) {
  auto made = row("meta", std::move(text));
  made.section = std::move(key);
  return made;
}

/// "80%": rounded half away from zero, held within a 64-bit integer.
std::string percentage(double score) {
  // A score of 0.625 becomes 62.5 and then 63, shown as "63%".
  const double scaled = std::round(score * 100);
  std::int64_t whole = 0;
  if (std::isnan(scaled)) {
    // NaN fails both range comparisons below, so without this branch it would reach the cast,
    // whose result is undefined for it.
    whole = 0;
  } else if (scaled >= 9223372036854775807.0) {
    // As a double the literal in this test is 2^63, one more than the largest integer, so the test
    // has to be >= and not >: casting that very value would overflow.
    whole = std::numeric_limits<std::int64_t>::max();
  } else if (scaled <= -9223372036854775808.0) {
    whole = std::numeric_limits<std::int64_t>::min();
  } else {
    whole = static_cast<std::int64_t>(scaled);
  }
  return fmt::format("{}%", whole);
}

// Phrases and dialogue lines are each numbered from 1 on their own. The prompts and the listening
// text get a row only when they hold more than white space.
void add_language(std::vector<Row>& rows, const LanguageDocument& language) {
  std::uint64_t phrase_position = 0;
  for (const auto& phrase : language.phrases) {
    auto made = row("phrase", phrase.target);
    made.position = ++phrase_position;
    made.section = phrase.note;
    made.detail = phrase.translation;
    rows.push_back(std::move(made));
  }
  std::uint64_t position = 0;
  for (const auto& line : language.dialogue) {
    auto made = row("dialogue", line.target);
    made.position = ++position;
    made.section = line.speaker;
    made.detail = line.translation;
    rows.push_back(std::move(made));
  }
  if (!text::is_blank(language.speaking_prompt)) {
    rows.push_back(row("speaking_prompt", language.speaking_prompt));
  }
  if (!text::is_blank(language.writing_prompt)) {
    rows.push_back(row("writing_prompt", language.writing_prompt));
  }
  if (!text::is_blank(language.listen_text)) {
    rows.push_back(row("listening_text", language.listen_text));
  }
  if (const auto& work = language.work) {
    if (!work->writing_response.empty()) {
      rows.push_back(row("writing_response", work->writing_response));
    }
    // Confidence is written only beside completed speaking; a confidence saved without it leaves
    // no trace in the rows.
    if (work->speaking_completed) {
      auto spoken = row("speaking_status", "completed");
      spoken.detail =
          fmt::format("confidence {} of {}", work->confidence, language::max_confidence);
      rows.push_back(std::move(spoken));
    }
  }
}

void add_exercise(std::vector<Row>& rows, const ExerciseDocument& exercise) {
  auto heading = row("exercise", exercise.title);
  heading.detail = exercise.instructions;
  rows.push_back(std::move(heading));
  // An absent text and a blank one are treated alike: neither gets a row.
  const auto add_present = [&](std::string_view kind, const std::optional<std::string>& value) {
    if (value && !text::is_blank(*value)) rows.push_back(row(std::string{kind}, *value));
  };
  add_present("exercise_deliverable", exercise.deliverable);
  add_present("exercise_starter_code", exercise.starter_code);
  std::uint64_t position = 0;
  for (const auto& hint : exercise.hints) {
    auto made = row("exercise_hint", hint);
    made.position = ++position;
    rows.push_back(std::move(made));
  }
  add_present("exercise_draft", exercise.draft);
  // The reflection is written trimmed, while the draft above keeps its white space as the learner
  // left it.
  if (exercise.reflection && !text::is_blank(*exercise.reflection)) {
    rows.push_back(row("exercise_reflection", text::trimmed(*exercise.reflection)));
  }
  if (exercise.completed) rows.push_back(row("exercise_status", "completed"));
}

Row question_row(const QuestionDocument& question, std::string_view level) {
  auto made = row("question", question.prompt);
  made.position = question.position;
  made.section = generator::shown_section_title(question.section, level);
  made.detail = question.objective;
  std::string* choices[] = {&made.choice_a, &made.choice_b, &made.choice_c, &made.choice_d};
  // There are four choice columns, so the loop stops at four or at the end of a shorter list; with
  // two choices, choice_c and choice_d stay empty.
  for (std::size_t at = 0; at < 4 && at < question.choices.size(); ++at) {
    *choices[at] = question.choices[at];
  }
  made.correct_answer = question.correct_answer.value_or("");
  made.explanation = question.explanation.value_or("");
  made.your_answer = question.your_answer.value_or("");
  made.result = question.result.value_or("");
  return made;
}

}  // namespace

// Walks the text line by line, adding each line to the latest section. The first section has no
// heading and takes whatever stands before the first "## " line: "Intro\n## A\ntext" gives an
// unnamed section with "Intro" and a section "A" with "text".
std::vector<Section> split_sections(std::string_view markdown) {
  std::vector<Section> sections(1);
  std::optional<std::string_view> fence;
  for (std::size_t start = 0; start < markdown.size();) {
    auto end = markdown.find('\n', start);
    if (end == std::string_view::npos) end = markdown.size();
    auto line = markdown.substr(start, end - start);
    // Steps over the newline. On a last line without one, this lands past the end of the text and
    // stops the loop.
    start = end + 1;
    if (end < markdown.size() && line.ends_with('\r')) line.remove_suffix(1);

    const auto trimmed = text::trim(line);
    if (fence) {
      // Only the marker that opened the fence closes it, so inside a backtick fence both a "~~~"
      // line and a "## " line are plain body text.
      if (trimmed.size() >= 3 && trimmed.starts_with(*fence)) fence.reset();
    } else if (trimmed.starts_with("```") || trimmed.starts_with("~~~")) {
      fence = trimmed.substr(0, 3);
    } else if (trimmed.size() > 2 && trimmed.starts_with("## ")) {
      // Closing hashes are dropped and the rest trimmed again, so "## Setup ##" is stored as
      // "Setup". A "### " line does not match the test above and stays in the body.
      auto heading = text::trim(trimmed.substr(3));
      while (heading.ends_with('#')) heading.remove_suffix(1);
      sections.push_back({.heading = std::string{text::trim(heading)}});
      continue;
    }
    // The line itself is added, not its trimmed form, so the indentation of code survives.
    sections.back().body.append(line).append("\n");
  }
  std::vector<Section> kept;
  for (auto& section : sections) {
    section.body = text::trimmed(section.body);
    // A heading with nothing under it is kept; only a section empty in both parts goes, such as
    // the unnamed first one when the text opens with a heading.
    if (!section.heading.empty() || !section.body.empty()) kept.push_back(std::move(section));
  }
  return kept;
}

std::vector<Row> rows(const LessonDocument& document) {
  std::vector<Row> rows;
  rows.push_back(meta("title", document.title));
  if (document.language) {
    rows.push_back(meta("scenario", document.language->scenario));
    rows.push_back(meta("can_do", document.language->can_do));
  } else {
    rows.push_back(meta("topic", document.topic));
    rows.push_back(meta("category", document.category));
  }
  rows.push_back(meta("class", document.class_label));
  rows.push_back(meta("date", document.date));
  rows.push_back(meta("status", document.status));
  if (document.score) rows.push_back(meta("score", percentage(*document.score)));
  if (!document.tutor.empty()) rows.push_back(meta("tutor", document.tutor));
  rows.push_back(meta("answer_key",
                      document.answer_key ? "included" : "withheld until the check is submitted"));
  if (document.research_note) rows.push_back(meta("sources", *document.research_note));
  for (const auto& note : document.review_notes) rows.push_back(meta("editor_note", note));

  std::uint64_t position = 0;
  for (auto& section : split_sections(document.markdown)) {
    auto made = row("section", std::move(section.body));
    made.position = ++position;
    // Named as the learner read it, with the name it is stored under where that differs.
    made.section = generator::shown_section_title(section.heading, document.level);
    // The stored heading is moved out only after it has been used for the shown title and compared
    // with it; moving it earlier would spoil both.
    if (made.section != section.heading) made.detail = std::move(section.heading);
    rows.push_back(std::move(made));
  }
  if (document.language) add_language(rows, *document.language);
  position = 0;
  for (const auto& resource : document.resources) {
    auto made = row("resource", resource.title);
    made.position = ++position;
    made.section = resource.type;
    made.detail = resource.why;
    made.url = resource.url;
    rows.push_back(std::move(made));
  }
  if (document.exercise) add_exercise(rows, *document.exercise);
  for (const auto& question : document.questions) {
    rows.push_back(question_row(question, document.level));
  }
  if (document.check_reflection)
    rows.push_back(row("check_reflection", *document.check_reflection));
  return rows;
}

// A leading apostrophe makes a spreadsheet take the cell as text and not as a formula. "=1+1" is
// written as "'=1+1" inside double quotes, since any text that starts with an apostrophe is quoted
// too. Inner double quotes are doubled, so say "hi" becomes "say ""hi""".
std::string field(std::string_view cell) {
  if (cell.empty()) return {};
  std::string text;
  if (std::string_view{"\t\r@+-="}.contains(cell.front())) text += '\'';
  text += cell;
  // A spreadsheet's text import splits at semicolons and tabs as well as commas by default.
  const bool quoted = text.front() == '\'' || text.find_first_of("\n\r\",;\t") != std::string::npos;
  if (!quoted) return text;
  return fmt::format("\"{}\"", text::replace_all(text, "\"", "\"\""));
}

std::string csv(const std::vector<Row>& rows) {
  // The byte order mark lets spreadsheet programs recognise UTF-8; without it some read accented
  // letters in a local encoding.
  std::string out = "\xEF\xBB\xBF";
  out +=
      "kind,position,section,text,detail,choice_a,choice_b,choice_c,choice_d,correct_answer,"
      "explanation,your_answer,result,url\r\n";
  for (const auto& row : rows) {
    // Kept in a named string because the cells below are views, and a view of a temporary would
    // dangle.
    const std::string position = row.position ? std::to_string(*row.position) : "";
    // The order here has to match the header text above, name for name; nothing checks it.
    const std::string_view cells[] = {
        row.kind,        position,        row.section,  row.text,     row.detail,
        row.choice_a,    row.choice_b,    row.choice_c, row.choice_d, row.correct_answer,
        row.explanation, row.your_answer, row.result,   row.url};
    bool first = true;
    for (const auto cell : cells) {
      if (!std::exchange(first, false)) out += ',';
      out += field(cell);
    }
    out += "\r\n";
  }
  return out;
}

// The qualified name is needed because a plain csv in here would find this member and not the free
// function.
std::string LessonDocument::csv() const { return lesson_export::csv(rows(*this)); }

}  // namespace reva::lesson_export
