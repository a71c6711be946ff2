/*
 * Follows the database record of a lesson's narration from its beginning to ready or failed, and
 * through the restarts that cut it off. begin() empties the record and sets it to writing,
 * set_lines() stores the script with a status, and finish() makes it ready, or failed when it is
 * given an error. Reading the record joins it with the segment files on disk, and from both
 * follows whether the interface has to speak the lines itself.
 */
#include "audio/record.hpp"

#include <gmock/gmock.h>

#include "support/database.hpp"
#include "support/enrolment.hpp"
#include "support/sandbox.hpp"

namespace reva::audio {
namespace {

using testing::ElementsAre;
using testing::Field;
using testing::Optional;

// Even indexes are the teacher's: dialogue(3) is teacher, student, teacher.
std::vector<ScriptLine> dialogue(std::size_t count) {
  std::vector<ScriptLine> lines;
  for (std::size_t index = 0; index < count; ++index) {
    lines.push_back({index % 2 ? "student" : "teacher", fmt::format("line {}", index), {}});
  }
  return lines;
}

// Four bytes are enough, since the record asks whether a segment exists and not what it sounds
// like.
void voice(const fs::path& folder, std::size_t count) {
  files::make_folders(folder);
  for (std::size_t index = 0; index < count; ++index) {
    files::write_whole(folder / segment_name(index), "RIFF");
  }
}

class Record : public test::WithDatabase {
 protected:
  // value() throws when there is no record, which ends the test there.
  LessonAudio read() { return lesson_audio(db, "study-1").value(); }
  // The order matters: begin() empties the record, so lines stored before it would be lost.
  void store(std::string_view engine, std::size_t lines, std::string_view status) {
    begin(db, "study-1", engine, "amy", "joe");
    set_lines(db, "study-1", dialogue(lines), status);
  }

  const fs::path folder = test::sandbox() / "audio/study-1";
};

TEST_F(Record, BeginningAgainEmptiesTheRecordButKeepsItsFirstDay) {
  store("piper", 3, "rendering");
  finish(db, "study-1", folder, "the voice failed");
  // An old date is written in by hand, because two calls within one test could carry the same time
  // and hide an overwrite.
  db.run("UPDATE lesson_audio SET created_at = '2020-01-01T00:00:00Z'");

  begin(db, "study-1", "kokoro", "af_heart", "");
  const auto again = read();
  EXPECT_EQ(again.status, "writing");
  EXPECT_EQ(again.engine, "kokoro");
  EXPECT_TRUE(again.lines.empty());
  EXPECT_EQ(again.error, std::nullopt);
  EXPECT_EQ(db.one<std::string>("SELECT created_at FROM lesson_audio"), "2020-01-01T00:00:00Z");
  // With the old folder kept, segments of the earlier narration could be attached to the new
  // lines.
  EXPECT_EQ(db.one<std::optional<std::string>>("SELECT audio_dir FROM lesson_audio"), std::nullopt);
}

TEST_F(Record, SegmentsThatExistAreAttachedAndDecideWhetherTheInterfaceSpeaks) {
  store("piper", 3, "rendering");
  EXPECT_FALSE(read().speak) << "still voicing";
  voice(folder, 3);
  finish(db, "study-1", folder, std::nullopt);
  // Every line has its file now, so the recording is played and the interface stays silent.
  EXPECT_FALSE(read().speak);
  EXPECT_THAT(read().lines,
              ElementsAre(Field(&ScriptLine::file, (folder / "seg_000.wav").string()),
                          Field(&ScriptLine::file, (folder / "seg_001.wav").string()),
                          Field(&ScriptLine::file, (folder / "seg_002.wav").string())));

  // The file goes after finish(), and the next read notices: segments are looked up at each
  // reading. One gap in three is enough to make the interface speak, while the other lines keep
  // their files.
  fs::remove(folder / "seg_001.wav");
  const auto gapped = read();
  EXPECT_TRUE(gapped.speak);
  EXPECT_EQ(gapped.lines[1].file, std::nullopt);
  EXPECT_TRUE(gapped.lines[2].file);
}

TEST_F(Record, WhenTheInterfaceReadsTheLinesItself) {
  struct Case {
    std::string engine;
    std::size_t lines;
    std::string status;
    bool speak;
  };
  // The system voice is read by the interface whatever the status, even with no lines yet. Piper's
  // lines are read only once the narration has ended without usable segments, and a failed one
  // with 0 lines has nothing to read.
  for (const auto& [engine, lines, status, speak] : std::vector<Case>{
           {"system", 0, "writing", true},
           {"system", 2, "ready", true},
           {"piper", 2, "writing", false},
           {"piper", 2, "rendering", false},
           {"piper", 2, "failed", true},
           {"piper", 0, "failed", false},
           {"piper", 2, "ready", true},  // ready without a folder
       }) {
    store(engine, lines, status);
    EXPECT_EQ(read().speak, speak) << engine << " " << lines << " " << status;
  }
}

TEST_F(Record, UnreadableLinesReadAsNone) {
  store("piper", 2, "ready");
  // Valid JSON of the wrong shape, so the lines read as empty instead of the reading failing.
  db.run(R"(UPDATE lesson_audio SET lines_json = '{"lines": 3}')");
  EXPECT_TRUE(read().lines.empty());
  EXPECT_EQ(lesson_audio(db, "study-2"), std::nullopt);
}

// A quit or a crash cut them off, and each start makes them again until one has been begun as
// often as the desk may end.
TEST_F(Record, ANarrationCutOffIsTakenUpAgainUntilItHasBeenBegunTooOften) {
  // Four records in four states: study-1 rendering, study-2 writing, study-3 ready and study-4
  // failed. Only the first two were cut off.
  store("piper", 2, "rendering");
  begin(db, "study-2", "piper", "", "");
  begin(db, "study-3", "piper", "", "");
  finish(db, "study-3", folder, std::nullopt);
  begin(db, "study-4", "piper", "", "");
  finish(db, "study-4", std::nullopt, "the voice failed");

  // The limit is 5, as the message below says. study-1 was begun once above and once in each of
  // the turns 1 to 4, so it has used up its five when the loop ends. study-2 is never begun again,
  // so its count stays at one and it is still offered.
  for (std::uint32_t start = 1; start < cut_off_runs; ++start) {
    EXPECT_THAT(take_up_interrupted(db), ElementsAre("study-1", "study-2")) << start;
    begin(db, "study-1", "piper", "amy", "joe");
    set_lines(db, "study-1", dialogue(2), "rendering");
    EXPECT_EQ(read().status, "rendering");
  }
  EXPECT_THAT(take_up_interrupted(db), ElementsAre("study-2"));
  const auto given_up = read();
  EXPECT_EQ(given_up.status, "failed");
  EXPECT_EQ(given_up.error,
            "The desk closed while it made this narration, 5 times. Write it again to retry it.");
  EXPECT_EQ(given_up.lines.size(), 2U);
  EXPECT_EQ(db.all<std::string>("SELECT status FROM lesson_audio ORDER BY session_id"),
            (std::vector<std::string>{"failed", "writing", "ready", "failed"}));

  // Written again by the learner, it counts its runs from the start.
  begin(db, "study-1", "piper", "amy", "joe");
  EXPECT_THAT(take_up_interrupted(db), ElementsAre("study-1", "study-2"));
}

TEST_F(Record, ARecordThatARestoreBroughtInHalfDoneIsFailed) {
  store("piper", 2, "rendering");
  // The result is the number of records that were changed.
  EXPECT_EQ(fail_imported(db), 1U);
  const auto cut = read();
  EXPECT_EQ(cut.status, "failed");
  EXPECT_EQ(cut.error, "the narration was still under way when its profile was exported");
  EXPECT_EQ(cut.lines.size(), 2U);
  // Once failed, the record is no longer taken for one that a quit cut off, so a start won't
  // render it.
  EXPECT_TRUE(take_up_interrupted(db).empty());
}

TEST_F(Record, SegmentsAreNamedWithThreeDigitsAtLeastAndCounted) {
  EXPECT_EQ(segment_name(0), "seg_000.wav");
  EXPECT_EQ(segment_name(999), "seg_999.wav");
  EXPECT_EQ(segment_name(1000), "seg_1000.wav");

  voice(folder, 14);
  fs::remove(folder / "seg_003.wav");
  fs::remove(folder / "seg_009.wav");
  EXPECT_EQ(check_segments(dialogue(14), folder), "2 of 14 lines did not render");
  // Only the segments 0 to 2 are looked at here, so the gaps at 3 and 9 don't count.
  EXPECT_EQ(check_segments(dialogue(3), folder), std::nullopt);
  // No lines means nothing is missing, even where the folder doesn't exist.
  EXPECT_EQ(check_segments({}, test::sandbox() / "nowhere"), std::nullopt);
}

TEST_F(Record, AClassWithoutAChoiceListensToNothing) {
  EXPECT_EQ(preference_for(db, "system-design"), AudioPreference{});
  // Fields that the stored choice leaves out keep their defaults, as the comparison below shows.
  test::enrol(db, "system-design",
              R"({"audio": {"enabled": true, "engine": "piper", "teacher_voice": "amy"}})");
  EXPECT_EQ(preference_for(db, "system-design"),
            (AudioPreference{.enabled = true, .engine = "piper", .teacher_voice = "amy"}));
}

}  // namespace
}  // namespace reva::audio
