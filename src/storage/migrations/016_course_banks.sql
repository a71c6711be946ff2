-- A tutor-written bank for a built-in course. While its row exists it replaces the built-in bank.

CREATE TABLE course_banks (
  course_id TEXT PRIMARY KEY,
  bank_json TEXT NOT NULL,
  written_at TEXT NOT NULL
);
