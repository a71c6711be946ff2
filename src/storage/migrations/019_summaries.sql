-- Two views read a little of every row they have ever seen, so that they slowed with the years.
--
-- A finished lesson's score, kept beside its session id: the pulse and the history read it here
-- instead of out of the whole outcome. Results never change, so the index cannot go stale.
CREATE INDEX study_result_scores ON study_results (
  session_id,
  COALESCE(json_extract(outcome_json, '$.result.score'),
           json_extract(outcome_json, '$.legacy.quiz_score')));

-- How many lines each run has kept, counted as lines come and go, so that the list of runs reads
-- only the runs, not all of their lines. Kept in run id order, as the count it replaces was.
CREATE TABLE execution_log_runs (
  run_id TEXT PRIMARY KEY,
  lines INTEGER NOT NULL CHECK (lines > 0)
) STRICT, WITHOUT ROWID;

INSERT INTO execution_log_runs (run_id, lines)
SELECT run_id, COUNT(*) FROM execution_log_lines WHERE run_id IS NOT NULL GROUP BY run_id;

CREATE TRIGGER count_run_line AFTER INSERT ON execution_log_lines
WHEN NEW.run_id IS NOT NULL
BEGIN
  INSERT INTO execution_log_runs (run_id, lines) VALUES (NEW.run_id, 1)
    ON CONFLICT (run_id) DO UPDATE SET lines = lines + 1;
END;

CREATE TRIGGER uncount_run_line AFTER DELETE ON execution_log_lines
WHEN OLD.run_id IS NOT NULL
BEGIN
  DELETE FROM execution_log_runs WHERE run_id = OLD.run_id AND lines = 1;
  UPDATE execution_log_runs SET lines = lines - 1 WHERE run_id = OLD.run_id;
END;

CREATE TRIGGER recount_run_line AFTER UPDATE OF run_id ON execution_log_lines
WHEN OLD.run_id IS NOT NEW.run_id
BEGIN
  DELETE FROM execution_log_runs WHERE run_id = OLD.run_id AND lines = 1;
  UPDATE execution_log_runs SET lines = lines - 1 WHERE run_id = OLD.run_id;
  INSERT INTO execution_log_runs (run_id, lines) SELECT NEW.run_id, 1 WHERE NEW.run_id IS NOT NULL
    ON CONFLICT (run_id) DO UPDATE SET lines = lines + 1;
END;
