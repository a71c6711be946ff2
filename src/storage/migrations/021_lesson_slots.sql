-- Each view of the study times looks for the day's lessons of the older classroom and language
-- tables. Nothing kept them in order of their day, so every look read all of those lessons.
CREATE INDEX classroom_sessions_by_day ON classroom_sessions (session_date);
CREATE INDEX language_sessions_by_day ON language_sessions (session_date);
