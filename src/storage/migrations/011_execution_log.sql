-- What runs report as they work. A line said outside any run has no run id and no course id.

CREATE TABLE execution_log_lines (
  id INTEGER PRIMARY KEY,
  at TEXT NOT NULL,
  run_id TEXT,
  course_id TEXT,
  line TEXT NOT NULL
) STRICT;

CREATE INDEX execution_log_by_run ON execution_log_lines (run_id, id);
CREATE INDEX execution_log_by_time ON execution_log_lines (at);
