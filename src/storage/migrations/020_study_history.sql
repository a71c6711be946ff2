-- The progress views list and count every study session by its day, class, state and score. A
-- session keeps its day and class inside its context document and its score inside its result,
-- so that each view looked up three rows for every lesson ever studied. This keeps them together,
-- a row for each session, as the sessions, their results and their classes change.

-- A session as the history reads it.
CREATE VIEW study_history_rows AS
SELECT s.id AS session_id,
       json_extract(s.context_json, '$.selection.service_date') AS date,
       COALESCE(c.course_id, json_extract(s.context_json, '$.course.course_id')) AS subject_id,
       IIF(s.status IN ('completed', 'skipped'), s.status, 'in_progress') AS status,
       (SELECT COALESCE(json_extract(outcome_json, '$.result.score'),
                        json_extract(outcome_json, '$.legacy.quiz_score'))
        FROM study_results WHERE session_id = s.id) AS score,
       s.created_at AS started_at
FROM study_sessions s
LEFT JOIN classes c ON c.id = s.class_id;

CREATE TABLE study_history (
  session_id TEXT PRIMARY KEY,
  date ANY,
  subject_id ANY,
  status TEXT NOT NULL,
  score ANY,
  started_at ANY
) STRICT, WITHOUT ROWID;

-- In the orders the views read them in, so that nothing needs sorting.
CREATE INDEX study_history_by_day ON study_history (date, started_at);
CREATE INDEX study_history_by_status ON study_history (status, date, subject_id, score);
CREATE INDEX study_history_by_subject ON study_history (status, subject_id, date);

INSERT INTO study_history SELECT * FROM study_history_rows;

-- A session's context, class and start never change, nor does a result, and neither goes; its
-- state does, and its result comes once.
CREATE TRIGGER list_study_session AFTER INSERT ON study_sessions
BEGIN
  INSERT INTO study_history SELECT * FROM study_history_rows WHERE session_id = NEW.id;
END;

CREATE TRIGGER relist_study_session AFTER UPDATE OF status ON study_sessions
BEGIN
  UPDATE study_history SET status = (
    SELECT status FROM study_history_rows WHERE session_id = NEW.id)
  WHERE session_id = NEW.id;
END;

CREATE TRIGGER score_study_session AFTER INSERT ON study_results
BEGIN
  UPDATE study_history SET score = (
    SELECT score FROM study_history_rows WHERE session_id = NEW.session_id)
  WHERE session_id = NEW.session_id;
END;

CREATE TRIGGER reclass_study_sessions AFTER UPDATE OF course_id ON classes
BEGIN
  UPDATE study_history SET subject_id = (
    SELECT subject_id FROM study_history_rows WHERE session_id = study_history.session_id)
  WHERE session_id IN (SELECT id FROM study_sessions WHERE class_id = NEW.id);
END;
