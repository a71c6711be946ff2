-- The ledger keeps what command-line runners report about their spend, and a call may also end
-- cancelled or interrupted. SQLite cannot widen a CHECK in place, hence the rebuild.

CREATE TABLE agent_calls_v18 (
  id TEXT PRIMARY KEY,
  started_at TEXT NOT NULL,
  finished_at TEXT,
  runner TEXT NOT NULL,
  model TEXT NOT NULL,
  purpose TEXT NOT NULL,
  owner_key TEXT,
  fallback_of TEXT REFERENCES agent_calls(id),
  status TEXT NOT NULL
    CHECK (status IN ('running', 'succeeded', 'failed', 'cancelled', 'interrupted')),
  input_tokens INTEGER,
  output_tokens INTEGER,
  cached_tokens INTEGER,
  tokens_estimated INTEGER NOT NULL DEFAULT 0 CHECK (tokens_estimated IN (0, 1)),
  cost_usd REAL CHECK (cost_usd IS NULL OR cost_usd >= 0),
  metered INTEGER NOT NULL CHECK (metered IN (0, 1)),
  duration_ms INTEGER,
  error_kind TEXT,
  cache_write_5m_tokens INTEGER CHECK (cache_write_5m_tokens IS NULL OR cache_write_5m_tokens >= 0),
  cache_write_1h_tokens INTEGER CHECK (cache_write_1h_tokens IS NULL OR cache_write_1h_tokens >= 0),
  cli_session_id TEXT,
  num_turns INTEGER CHECK (num_turns IS NULL OR num_turns >= 0),
  model_usage_json TEXT CHECK (model_usage_json IS NULL OR json_valid(model_usage_json)),
  rate_limit_json TEXT CHECK (rate_limit_json IS NULL OR json_valid(rate_limit_json))
);

INSERT INTO agent_calls_v18 (
  id, started_at, finished_at, runner, model, purpose, owner_key, fallback_of, status,
  input_tokens, output_tokens, cached_tokens, tokens_estimated, cost_usd, metered, duration_ms,
  error_kind)
SELECT
  id, started_at, finished_at, runner, model, purpose, owner_key, fallback_of, status,
  input_tokens, output_tokens, cached_tokens, tokens_estimated, cost_usd, metered, duration_ms,
  error_kind
FROM agent_calls ORDER BY rowid;

DROP TABLE agent_calls;
ALTER TABLE agent_calls_v18 RENAME TO agent_calls;

CREATE INDEX agent_calls_month ON agent_calls (started_at, metered);
CREATE INDEX agent_calls_owner ON agent_calls (owner_key, started_at);

-- One take of a video lesson. `stage` is kept through a pause or a stop, so that the take resumes
-- there. NULL spend means unknown, never free. The process group and its start time let the next
-- start stop a job that was left behind. The session id is no foreign key: takes outlive a
-- profile import.
CREATE TABLE lesson_video (
  id TEXT PRIMARY KEY,
  video_id TEXT NOT NULL,
  take_no INTEGER NOT NULL CHECK (take_no >= 1),
  session_id TEXT NOT NULL,
  runner TEXT NOT NULL CHECK (runner IN ('claude-cli', 'codex-cli', 'ollama-api')),
  tier TEXT NOT NULL CHECK (tier IN ('template', 'crafted', 'explainer')),
  status TEXT NOT NULL CHECK (status IN (
    'draft', 'running', 'awaiting', 'paused', 'done', 'cancelled', 'failed', 'interrupted')),
  stage TEXT NOT NULL CHECK (stage IN (
    'brief', 'plan', 'voice', 'script', 'sketch', 'sketch_board', 'build', 'assemble', 'preview',
    'final')),
  stop_kind TEXT CHECK (stop_kind IS NULL OR stop_kind IN (
    'usage-limit', 'overage', 'cap', 'budget', 'learner', 'lock', 'class', 'quit', 'error')),
  stop_detail TEXT,
  overage_opt_in INTEGER NOT NULL DEFAULT 0 CHECK (overage_opt_in IN (0, 1)),
  script_json TEXT CHECK (script_json IS NULL OR json_valid(script_json)),
  storyboard_json TEXT CHECK (storyboard_json IS NULL OR json_valid(storyboard_json)),
  project_dir TEXT CHECK (project_dir IS NULL OR (
    project_dir <> '' AND substr(project_dir, 1, 1) NOT IN ('/', '\')
    AND instr(project_dir, ':') = 0 AND instr(project_dir, '..') = 0)),
  estimate_usd REAL CHECK (estimate_usd IS NULL OR estimate_usd >= 0),
  cap_usd REAL CHECK (cap_usd IS NULL OR cap_usd > 0),
  spent_usd REAL CHECK (spent_usd IS NULL OR spent_usd >= 0),
  cap_tokens INTEGER CHECK (cap_tokens IS NULL OR cap_tokens > 0),
  spent_tokens INTEGER CHECK (spent_tokens IS NULL OR spent_tokens >= 0),
  cap_used_percent REAL
    CHECK (cap_used_percent IS NULL OR (cap_used_percent > 0 AND cap_used_percent <= 100)),
  pgid INTEGER CHECK (pgid IS NULL OR pgid > 0),
  process_started_at TEXT,
  plan_use_start_json TEXT CHECK (plan_use_start_json IS NULL OR json_valid(plan_use_start_json)),
  plan_use_end_json TEXT CHECK (plan_use_end_json IS NULL OR json_valid(plan_use_end_json)),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  UNIQUE (video_id, take_no),
  CHECK ((pgid IS NULL) = (process_started_at IS NULL)),
  CHECK (pgid IS NULL OR status = 'running'),
  CHECK (status <> 'done' OR stage = 'final'),
  CHECK ((status IN ('paused', 'cancelled', 'failed', 'interrupted')) = (stop_kind IS NOT NULL))
) STRICT;

CREATE INDEX lesson_video_by_session ON lesson_video (session_id, created_at);
CREATE UNIQUE INDEX lesson_video_one_running ON lesson_video (status) WHERE status = 'running';
