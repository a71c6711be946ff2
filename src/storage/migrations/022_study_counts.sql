-- The dashboard and the pulse counted the completed lessons, the days of study, the scores and the
-- lessons of the history by reading every row of the study summary, a row for each lesson ever
-- studied. These keep those counts as the summary changes: the lessons of each state and class,
-- and the completed lessons of each day and of each score.

-- The history lists a lesson only when it has a class or a title, so the count says which.
CREATE VIEW study_count_rows AS
SELECT status, subject_id, title IS NOT NULL AS titled, COUNT(*) AS lessons
FROM study_history
GROUP BY status, subject_id, titled;

CREATE TABLE study_counts (
  status TEXT NOT NULL,
  subject_id ANY,
  titled INTEGER NOT NULL,
  lessons INTEGER NOT NULL
) STRICT;

-- A lesson without a date is on no day.
CREATE VIEW study_day_rows AS
SELECT date, COUNT(*) AS lessons
FROM study_history
WHERE status = 'completed' AND date IS NOT NULL
GROUP BY date;

CREATE TABLE study_days (
  date ANY PRIMARY KEY,
  lessons INTEGER NOT NULL
) STRICT, WITHOUT ROWID;

-- Lessons have few scores between them, so the pass rate counts these.
CREATE VIEW study_score_rows AS
SELECT score, COUNT(*) AS lessons
FROM study_history
WHERE status = 'completed' AND score IS NOT NULL
GROUP BY score;

CREATE TABLE study_scores (
  score ANY PRIMARY KEY,
  lessons INTEGER NOT NULL
) STRICT, WITHOUT ROWID;

-- A day in another form than the desk's own can be any date, since an imported day may be any
-- text. The streak reads those whole and looks the others up by their date.
CREATE INDEX study_days_out_of_form ON study_days (date)
WHERE date NOT GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]';

INSERT INTO study_counts SELECT * FROM study_count_rows;
INSERT INTO study_days SELECT * FROM study_day_rows;
INSERT INTO study_scores SELECT * FROM study_score_rows;

CREATE TRIGGER count_study_lesson AFTER INSERT ON study_history
BEGIN
  INSERT INTO study_counts
  SELECT NEW.status, NEW.subject_id, NEW.title IS NOT NULL, 0
  WHERE NOT EXISTS (SELECT 1 FROM study_counts WHERE status = NEW.status
                    AND subject_id IS NEW.subject_id AND titled = (NEW.title IS NOT NULL));
  UPDATE study_counts SET lessons = lessons + 1 WHERE status = NEW.status
  AND subject_id IS NEW.subject_id AND titled = (NEW.title IS NOT NULL);

  INSERT INTO study_days SELECT NEW.date, 1 WHERE NEW.status = 'completed' AND NEW.date IS NOT NULL
  ON CONFLICT (date) DO UPDATE SET lessons = lessons + 1;

  INSERT INTO study_scores SELECT NEW.score, 1
  WHERE NEW.status = 'completed' AND NEW.score IS NOT NULL
  ON CONFLICT (score) DO UPDATE SET lessons = lessons + 1;
END;

CREATE TRIGGER uncount_study_lesson AFTER DELETE ON study_history
BEGIN
  UPDATE study_counts SET lessons = lessons - 1 WHERE status = OLD.status
  AND subject_id IS OLD.subject_id AND titled = (OLD.title IS NOT NULL);
  DELETE FROM study_counts WHERE lessons = 0;

  UPDATE study_days SET lessons = lessons - 1 WHERE date = OLD.date AND OLD.status = 'completed';
  DELETE FROM study_days WHERE date = OLD.date AND lessons = 0;

  UPDATE study_scores SET lessons = lessons - 1
  WHERE score = OLD.score AND OLD.status = 'completed';
  DELETE FROM study_scores WHERE score = OLD.score AND lessons = 0;
END;

-- A REPLACE takes the old row away without its delete triggers, so the summary's rows are now
-- taken away and written again.
DROP TRIGGER relist_study_session;
CREATE TRIGGER relist_study_session AFTER UPDATE OF status, lesson_version_id ON study_sessions
BEGIN
  DELETE FROM study_history WHERE session_id = NEW.id;
  INSERT INTO study_history SELECT * FROM study_history_rows WHERE session_id = NEW.id;
END;

DROP TRIGGER title_study_session;
CREATE TRIGGER title_study_session AFTER INSERT ON lesson_versions
BEGIN
  DELETE FROM study_history WHERE session_id = NEW.session_id;
  INSERT INTO study_history SELECT * FROM study_history_rows WHERE session_id = NEW.session_id;
END;

DROP TRIGGER score_study_session;
CREATE TRIGGER score_study_session AFTER INSERT ON study_results
BEGIN
  DELETE FROM study_history WHERE session_id = NEW.session_id;
  INSERT INTO study_history SELECT * FROM study_history_rows WHERE session_id = NEW.session_id;
END;

DROP TRIGGER reclass_study_sessions;
CREATE TRIGGER reclass_study_sessions AFTER UPDATE OF course_id ON classes
BEGIN
  DELETE FROM study_history
  WHERE session_id IN (SELECT id FROM study_sessions WHERE class_id = NEW.id);
  INSERT INTO study_history SELECT * FROM study_history_rows
  WHERE session_id IN (SELECT id FROM study_sessions WHERE class_id = NEW.id);
END;
