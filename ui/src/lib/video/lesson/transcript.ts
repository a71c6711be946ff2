import type { VideoJob } from '$lib/api/generated';
import { clockOf } from './rules';

export interface TranscriptEntry {
  at: string;
  seconds: number;
  /** Shown above the entry when the chapter changes here. */
  chapter: string | null;
  lines: { id: string; spoken: string }[];
}

/** The script frame by frame, as the board times it; empty without a board or a plan. */
export function transcriptOf(job: Pick<VideoJob, 'plan' | 'sketch'>): TranscriptEntry[] {
  const { plan, sketch } = job;
  if (!plan || !sketch) return [];
  const lines = new Map(plan.script.lines.map((line) => [line.id, line]));
  const chapters = new Map(plan.script.chapters.map(({ id, title }) => [id, title]));
  let shown: string | null = null;
  return sketch.board.frames.map((frame) => {
    const first = lines.get(frame.line_ids[0] ?? '');
    const title = (first && chapters.get(first.chapter)) ?? null;
    const chapter = title !== null && title !== shown ? title : null;
    if (title !== null) shown = title;
    return {
      at: clockOf(frame.start),
      seconds: frame.start,
      chapter,
      lines: frame.line_ids.flatMap((id) => {
        const line = lines.get(id);
        return line ? [{ id, spoken: line.spoken }] : [];
      }),
    };
  });
}
