-- The progress views list and count every study session by its day, class, state and score. A
-- session keeps its day and class inside its context document and its score inside its result,
-- so that each view looked up three rows for every lesson ever studied. This keeps them together,
-- a row for each session, as the sessions, their results and their classes change.

-- A session as the history reads it.
CREATE VIEW study_history_rows AS
SELECT s.id AS session_id,
       json_extract(s.context_json, '$.selection.service_date') AS date,
       COALESCE(c.course_id, json_extract(s.context_json, '$.course.course_id')) AS subject_id,
       COALESCE((SELECT json_extract(content_json, '$.title')
                 FROM lesson_versions WHERE session_id = s.id),
                json_extract(s.context_json, '$.selection.title')) AS title,
       IIF(s.status IN ('completed', 'skipped'), s.status, 'in_progress') AS status,
       (SELECT COALESCE(json_extract(outcome_json, '$.result.score'),
                        json_extract(outcome_json, '$.legacy.quiz_score'))
        FROM study_results WHERE session_id = s.id) AS score,
       EXISTS (SELECT 1 FROM lesson_versions WHERE id = s.lesson_version_id
               AND json_extract(content_json, '$.body.markdown') IS NOT NULL) AS can_read,
       json_extract(s.context_json, '$.kind') IS 'retrieval' AS review,
       s.created_at AS started_at
FROM study_sessions s
LEFT JOIN classes c ON c.id = s.class_id;

CREATE TABLE study_history (
  session_id TEXT PRIMARY KEY,
  date ANY,
  subject_id ANY,
  title ANY,
  status TEXT NOT NULL,
  score ANY,
  can_read INTEGER NOT NULL,
  review INTEGER NOT NULL,
  started_at ANY
) STRICT, WITHOUT ROWID;

-- In the orders the views read them in, so that nothing needs sorting.
CREATE INDEX study_history_by_day ON study_history (date, started_at);
CREATE INDEX study_history_by_status ON study_history (status, date, subject_id, score);
CREATE INDEX study_history_by_subject ON study_history (status, subject_id, date, score);

INSERT INTO study_history SELECT * FROM study_history_rows;

-- A session's context, class and start never change, nor does a lesson or a result, and none of
-- them goes. A session's state changes, with the lesson it is bound to; its lesson and its result
-- each come once.
CREATE TRIGGER list_study_session AFTER INSERT ON study_sessions
BEGIN
  INSERT INTO study_history SELECT * FROM study_history_rows WHERE session_id = NEW.id;
END;

CREATE TRIGGER relist_study_session AFTER UPDATE OF status, lesson_version_id ON study_sessions
BEGIN
  REPLACE INTO study_history SELECT * FROM study_history_rows WHERE session_id = NEW.id;
END;

CREATE TRIGGER title_study_session AFTER INSERT ON lesson_versions
BEGIN
  REPLACE INTO study_history SELECT * FROM study_history_rows WHERE session_id = NEW.session_id;
END;

CREATE TRIGGER score_study_session AFTER INSERT ON study_results
BEGIN
  REPLACE INTO study_history SELECT * FROM study_history_rows WHERE session_id = NEW.session_id;
END;

CREATE TRIGGER reclass_study_sessions AFTER UPDATE OF course_id ON classes
BEGIN
  REPLACE INTO study_history SELECT * FROM study_history_rows
  WHERE session_id IN (SELECT id FROM study_sessions WHERE class_id = NEW.id);
END;
