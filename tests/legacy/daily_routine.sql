-- A week of the earlier daily routine, in the schema from before study sessions.

INSERT INTO config (key, value) VALUES ('kiosk_level', 'firm');

INSERT INTO concepts (id, slug, title, category, focus) VALUES
  (1, 'cap-theorem', 'CAP theorem', 'theory', 'system-design'),
  (2, 'old-closures', 'Closures', 'language', 'javascript');

INSERT INTO sessions (date, concept_id, status, current_step, quiz_score, started_at, completed_at,
                      reading_seconds, session_type, focus) VALUES
  -- A finished lesson, which has no course of its own but that of its concept.
  ('2024-05-01', 1, 'completed', 'done', 1, '2024-05-01T07:00:00', '2024-05-01T07:40:00', 900,
   'lesson', ''),
  -- A finished quiz day, without a lesson.
  ('2024-05-02', NULL, 'completed', 'done', 0.5, NULL, '2024-05-02T07:10:00', 0,
   'pop_quiz', 'system-design'),
  -- Skipped halfway through the lesson.
  ('2024-05-03', 2, 'skipped', 'course', NULL, '2024-05-03T07:00:00', '2024-05-03T07:05:00', 30,
   'lesson', 'javascript'),
  -- Finished, but two lessons were written for it and nothing says which one was read.
  ('2024-05-04', 2, 'completed', 'done', 1, '2024-05-04T07:00:00', '2024-05-04T07:30:00', 600,
   'lesson', 'javascript'),
  -- Still open.
  ('2024-05-05', 1, 'in_progress', 'course', NULL, '2024-05-05T07:00:00', NULL, 0,
   'lesson', 'system-design');

INSERT INTO courses (id, session_date, concept_id, markdown, resources_json, source, generated_at)
VALUES
  (1, '2024-05-01', 1, '# Partitions', '[{"title":"Notes"}]', 'claude', '2024-04-30T22:00:00'),
  (2, '2024-05-04', 2, '# One lesson', '[]', 'codex', '2024-05-03T22:00:00'),
  (3, '2024-05-04', 2, '# Another lesson', '[]', 'codex', '2024-05-03T23:00:00');

INSERT INTO course_exercises (course_id, title, instructions, hints_json)
VALUES (1, 'Split a cluster', 'Cut one link.', 'not json');

INSERT INTO exit_questions (id, course_id, round, prompt, choices_json, correct_answer) VALUES
  (1, 1, 1, 'What gives way?', '["C","A"]', 'A'),
  (2, 1, 2, 'Once more?', '["C","A"]', 'C');

INSERT INTO assessment_attempts VALUES
  ('quiz', 'legacy_primary', '2024-05-02', 'retrieval', '{}', 'completed', '2024-05-02', '2024-05-02');
INSERT INTO assessment_rounds VALUES ('round', 'quiz', 1, 'v1', '[{"id": "4", "body": {
  "id": 4, "course_id": 1, "prompt": "Why?", "kind": "free", "correct_answer": "Latency",
  "explanation": "", "origin": "fresh"}}]', '2024-05-02');
INSERT INTO assessment_work
VALUES ('round', 1, '{"4": {"answer": "Latency", "status": "answered"}}', '2024-05-02');
INSERT INTO legacy_assessment_config VALUES
  ('pending_answers:2024-05-02', '{"4": "Latency"}'),
  ('quiz_result:2024-05-02', '{"items": [], "score": 0.5, "self_assess": false}');
