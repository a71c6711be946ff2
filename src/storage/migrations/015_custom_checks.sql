-- The marks a course collects on its way to publication; NULL until the first check runs.
ALTER TABLE custom_courses ADD COLUMN checks_json TEXT;
