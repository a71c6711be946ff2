-- Each study time looks for a lesson of the older language tables on its day, by the class time
-- that planned it. Nothing kept that in order, so every look read all of those lessons.
CREATE INDEX language_sessions_by_class_time ON language_sessions (classroom_slot_id, session_date);
