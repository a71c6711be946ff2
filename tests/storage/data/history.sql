-- A little of every kind of history: a class with a finished and an active session, a submitted
-- check, appointments, a legacy day and a running video take. 't' stands for any time.
BEGIN;
PRAGMA defer_foreign_keys = ON;

INSERT INTO course_snapshots VALUES (hex(zeroblob(32)), 'typescript', 'v1', '{}', 't');
INSERT INTO classes VALUES ('class', 'typescript', hex(zeroblob(32)), 'active', '{}', 'path', 't', 't');
INSERT INTO path_revisions VALUES ('path', 'class', 1, hex(zeroblob(32)), '{}', '{}', 't');
INSERT INTO enrollment_drafts VALUES
  ('accepted', 'typescript', hex(zeroblob(32)), '{}', 'accepted', 1, 'class', 't', 't'),
  ('open', 'typescript', hex(zeroblob(32)), '{}', 'draft', 1, NULL, 't', 't');

INSERT INTO study_sessions
WITH made (id, status, lesson, finished_at) AS (
  VALUES ('done', 'completed', 'lesson-done', 't'), ('current', 'active', 'lesson-current', NULL))
SELECT id, id, '{}', 'class', 'class', 'class', hex(zeroblob(32)), 'path',
       '{"selection":{"service_date":"2025-03-01"}}', status, lesson, 1, 't', 't', finished_at
FROM made;
INSERT INTO study_sessions VALUES (
  'routine', 'routine', '{}', 'daily_routine', 'daily-routine', NULL, hex(zeroblob(32)), NULL,
  '{"selection":{"service_date":"2025-02-28"}}', 'preparing', NULL, 1, 't', 't', NULL);
INSERT INTO lesson_versions SELECT 'lesson-' || id, id, '{}', hex(zeroblob(32)), 't' FROM study_sessions;
INSERT INTO study_checkpoints SELECT id, 0, '{}', 't' FROM study_sessions;
INSERT INTO study_results VALUES ('done', 'completed', 0, '{}', '{}', 't');
INSERT INTO study_preparation_jobs (session_id, request_fingerprint, status, error, updated_at) VALUES
  ('current', hex(zeroblob(32)), 'ready', NULL, 't'),
  ('routine', hex(zeroblob(32)), 'failed', 'The tutor timed out.', 't');

INSERT INTO assessment_attempts VALUES
  ('ended', 'class', 'class', 'unit_challenge', '{}', 'completed', 't', 't'),
  ('open', 'study_session', 'current', 'exit_check', '{}', 'active', 't', NULL);
INSERT INTO assessment_rounds SELECT id, id, 1, 'v1', '[]', 't' FROM assessment_attempts;
INSERT INTO assessment_work SELECT id, 0, '{}', 't' FROM assessment_rounds;
INSERT INTO assessment_submissions VALUES ('ended', 0, '{}', '{}', 't');
INSERT INTO legacy_assessment_config VALUES ('quiz_round:2025-01-06', '2');
INSERT INTO classroom_exit_attempts (study_session_id, concept_id, question_id, attempted_at)
VALUES ('done', 1, 1, 't');

INSERT INTO classroom_programs
  (subject_id, kind, label, short_code, agent, model, prompt_profile, updated_at)
VALUES ('typescript', 'engineering', 'TypeScript', 'TS', 'codex-cli', 'any', 'classroom.typescript', 't');
INSERT INTO classroom_schedule_slots (id, subject_id, hour, minute, created_at)
VALUES (1, 'typescript', 7, 30, 't');
INSERT INTO schedule_occurrences VALUES
  ('kept', 1, 'typescript', 1, '2025-03-01', '07:30', '+00:00', 't', 30, 'completed', NULL, 't', 't', 't'),
  ('missed', 1, 'typescript', 1, '2025-03-02', '07:30', '+00:00', 't', 30, 'missed', NULL, 't', 't', 't');

INSERT INTO config VALUES ('model', 'opus');
INSERT INTO sessions (date, status) VALUES ('2025-01-06', 'skipped');
INSERT INTO agent_calls (id, started_at, runner, model, purpose, status, metered)
VALUES ('call', 't', 'claude-cli', 'opus', 'lesson', 'interrupted', 0);
INSERT INTO lesson_video
  (id, video_id, take_no, session_id, runner, tier, status, stage, stop_kind, created_at, updated_at)
VALUES ('first', 'video', 1, 'gone', 'claude-cli', 'template', 'paused', 'plan', 'learner', 't', 't'),
       ('second', 'video', 2, 'gone', 'claude-cli', 'template', 'running', 'plan', NULL, 't', 't');

COMMIT;
