-- The two-host dialogue of a lesson. Its lines stay when voicing fails, so the system voice can
-- read them. The session id is no foreign key: these rows outlive a profile import.

CREATE TABLE lesson_audio (
  session_id TEXT PRIMARY KEY,
  engine TEXT NOT NULL,
  teacher_voice TEXT NOT NULL DEFAULT '',
  student_voice TEXT NOT NULL DEFAULT '',
  lines_json TEXT NOT NULL DEFAULT '[]',
  audio_dir TEXT,
  status TEXT NOT NULL CHECK (status IN ('writing', 'rendering', 'ready', 'failed')),
  error TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
