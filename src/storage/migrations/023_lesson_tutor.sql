-- A lesson not yet written is written by its class's tutor as it is then, so the tutor that its
-- context keeps may change until the lesson is there; the context is written only by the desk.

DROP TRIGGER immutable_study_context;

CREATE TRIGGER immutable_study_context
BEFORE UPDATE OF id, request_key, request_json, owner_kind, owner_key, class_id,
  course_snapshot_fingerprint, path_revision_id, created_at ON study_sessions
BEGIN SELECT RAISE(ABORT, 'session ownership and preparation context are immutable'); END;

CREATE TRIGGER study_context_until_written
BEFORE UPDATE OF context_json ON study_sessions
WHEN NEW.context_json IS NOT OLD.context_json
  AND (OLD.status NOT IN ('planned', 'preparing') OR OLD.lesson_version_id IS NOT NULL)
BEGIN SELECT RAISE(ABORT, 'session ownership and preparation context are immutable'); END;
