-- "HH:MM" by ISO weekday. A missing day, or NULL, means the study time's own hour and minute.
ALTER TABLE classroom_schedule_slots ADD COLUMN starts_json TEXT;
