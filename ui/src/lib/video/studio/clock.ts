/**
 * When the running stage began. It outlives the studio: closing and opening it again while the
 * same stage runs keeps the time it started.
 */
let running: { key: string; start: number } | null = null;

export function stageStart(
  take: { id: string; stage: string | null; updated_at: string },
  liveStage: string | null,
  now: number,
): number {
  const key = `${take.id}\n${liveStage ?? ''}`;
  if (running?.key === key) return running.start;
  const updated = Date.parse(take.updated_at);
  const start = take.stage === liveStage && Number.isFinite(updated) ? Math.min(updated, now) : now;
  running = { key, start };
  return start;
}
