-- The question bank the tutor wrote for the course; NULL until there is one.
ALTER TABLE custom_courses ADD COLUMN bank_json TEXT;
