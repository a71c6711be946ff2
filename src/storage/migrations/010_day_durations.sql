-- Minutes by ISO weekday. A missing day, or NULL, means the class's own session length.
ALTER TABLE classroom_schedule_slots ADD COLUMN durations_json TEXT;
