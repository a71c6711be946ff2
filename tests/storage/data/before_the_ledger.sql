-- A database of an early build: no ledger, few tables, and the oldest shape of each.

CREATE TABLE config (key TEXT PRIMARY KEY, value TEXT NOT NULL);
INSERT INTO config VALUES ('model', 'sonnet'), ('quiz_round:2025-01-06', '2');

CREATE TABLE concepts (
  id INTEGER PRIMARY KEY, slug TEXT UNIQUE NOT NULL, title TEXT NOT NULL, category TEXT NOT NULL,
  weight REAL NOT NULL DEFAULT 1.0, times_picked INTEGER NOT NULL DEFAULT 0,
  last_picked_date TEXT, active INTEGER NOT NULL DEFAULT 1);
INSERT INTO concepts VALUES (7, 'sharding', 'Sharding', 'storage', 2.0, 3, '2025-01-06', 1);

CREATE TABLE sessions (
  date TEXT PRIMARY KEY, concept_id INTEGER REFERENCES concepts(id),
  status TEXT NOT NULL DEFAULT 'pending', current_step TEXT NOT NULL DEFAULT 'quiz',
  quiz_score REAL, started_at TEXT, completed_at TEXT, reading_seconds INTEGER NOT NULL DEFAULT 0);
INSERT INTO sessions (date, concept_id, status)
VALUES ('2025-01-05', 7, 'skipped'), ('2025-01-06', 7, 'completed');

CREATE TABLE courses (
  id INTEGER PRIMARY KEY, session_date TEXT NOT NULL,
  concept_id INTEGER NOT NULL REFERENCES concepts(id), markdown TEXT NOT NULL,
  resources_json TEXT NOT NULL DEFAULT '[]',
  source TEXT NOT NULL CHECK (source IN ('claude', 'codex', 'fallback')),
  generated_at TEXT NOT NULL);
INSERT INTO courses VALUES (40, '2025-01-06', 7, '# Sharding', '[]', 'codex', '2025-01-06 07:00:00');

CREATE TABLE questions (
  id INTEGER PRIMARY KEY, course_id INTEGER NOT NULL REFERENCES courses(id), prompt TEXT NOT NULL,
  kind TEXT NOT NULL, choices_json TEXT, correct_answer TEXT NOT NULL, explanation TEXT NOT NULL,
  origin TEXT NOT NULL DEFAULT 'fresh');
INSERT INTO questions VALUES (9, 40, 'Why shard?', 'free', NULL, 'To spread load', 'One node fills', 'fresh');

CREATE TABLE exit_questions (
  id INTEGER PRIMARY KEY, course_id INTEGER NOT NULL REFERENCES courses(id), prompt TEXT NOT NULL,
  choices_json TEXT NOT NULL, correct_answer TEXT NOT NULL, explanation TEXT NOT NULL DEFAULT '');

CREATE TABLE mastery (
  concept_id INTEGER PRIMARY KEY REFERENCES concepts(id), state TEXT NOT NULL DEFAULT 'unseen',
  score_ema REAL NOT NULL DEFAULT 0, encounters INTEGER NOT NULL DEFAULT 0, last_seen_date TEXT,
  next_review_date TEXT, review_interval_days INTEGER NOT NULL DEFAULT 7,
  teacher_notes TEXT NOT NULL DEFAULT '');
INSERT INTO mastery (concept_id, state, score_ema) VALUES (7, 'practicing', 0.75);

CREATE TABLE exercise_drafts (
  course_id INTEGER PRIMARY KEY REFERENCES courses(id), draft TEXT NOT NULL DEFAULT '',
  updated_at TEXT NOT NULL);
INSERT INTO exercise_drafts VALUES (40, 'hash(key) % n', '2025-01-06 08:00:00');

CREATE TABLE classroom_programs (
  subject_id TEXT PRIMARY KEY, kind TEXT NOT NULL, label TEXT NOT NULL,
  native_label TEXT NOT NULL DEFAULT '', short_code TEXT NOT NULL,
  enabled INTEGER NOT NULL DEFAULT 0, agent TEXT NOT NULL, model TEXT NOT NULL,
  custom_agent_bin TEXT NOT NULL DEFAULT '', prompt_profile TEXT NOT NULL,
  prompt_version TEXT NOT NULL DEFAULT 'v1', session_minutes INTEGER NOT NULL DEFAULT 30,
  updated_at TEXT NOT NULL);
INSERT INTO classroom_programs VALUES (
  'typescript', 'engineering', 'TypeScript', '', 'TS', 1, 'codex', 'haiku', '',
  'classroom.typescript', 'v1', 45, '2025-02-01');

CREATE TABLE classroom_schedule_slots (
  id INTEGER PRIMARY KEY,
  subject_id TEXT NOT NULL REFERENCES classroom_programs(subject_id) ON DELETE CASCADE,
  hour INTEGER NOT NULL, minute INTEGER NOT NULL,
  weekdays_json TEXT NOT NULL DEFAULT '[1,2,3,4,5,6,7]', enabled INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL, UNIQUE (subject_id, hour, minute));
INSERT INTO classroom_schedule_slots VALUES (3, 'typescript', 7, 30, '[1,3]', 1, '2025-02-01');

CREATE TABLE classroom_sessions (
  id INTEGER PRIMARY KEY,
  subject_id TEXT NOT NULL REFERENCES classroom_programs(subject_id) ON DELETE CASCADE,
  slot_id INTEGER REFERENCES classroom_schedule_slots(id) ON DELETE SET NULL,
  session_date TEXT NOT NULL, status TEXT NOT NULL DEFAULT 'in_progress', title TEXT NOT NULL,
  payload_json TEXT NOT NULL, score REAL, response_json TEXT NOT NULL DEFAULT '{}',
  exercise_draft TEXT NOT NULL DEFAULT '', agent_used TEXT NOT NULL DEFAULT 'fallback',
  prompt_version TEXT NOT NULL, started_at TEXT NOT NULL, completed_at TEXT,
  UNIQUE (slot_id, session_date));
INSERT INTO classroom_sessions
  (id, subject_id, slot_id, session_date, title, payload_json, exercise_draft, prompt_version, started_at)
VALUES (1, 'typescript', 3, '2025-02-03', 'Unions', '{}', 'type A = B | C', 'v1', '2025-02-03 07:30'),
       (2, 'typescript', 3, '2025-02-05', 'Generics', '{}', '', 'v1', '2025-02-05 07:30');

CREATE TABLE classroom_exit_attempts (
  id INTEGER PRIMARY KEY,
  session_id INTEGER NOT NULL REFERENCES classroom_sessions(id) ON DELETE CASCADE,
  concept_id INTEGER NOT NULL REFERENCES concepts(id) ON DELETE CASCADE,
  question_id INTEGER NOT NULL, section TEXT NOT NULL DEFAULT '',
  learning_objective TEXT NOT NULL DEFAULT '', misconception TEXT NOT NULL DEFAULT '',
  correct INTEGER NOT NULL DEFAULT 0, attempted_at TEXT NOT NULL, UNIQUE (session_id, question_id));
INSERT INTO classroom_exit_attempts VALUES (5, 1, 7, 2, 'Core', 'Narrow', '', 1, '2025-02-03 08:00');
