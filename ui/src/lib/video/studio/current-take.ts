/** What the lesson's list of takes tells of each. */
export interface TakeSummary {
  video_id: string;
  status: string;
  stop_kind?: string | null;
  stop_detail?: string | null;
  discarded?: boolean | null;
}

/** A take the learner discarded, also one stopped as "Discarded." before the flag existed. */
export function isDiscarded(take: TakeSummary): boolean {
  return !!take.discarded || (take.stop_kind === 'learner' && take.stop_detail === 'Discarded.');
}

/** The newest take of a video none of whose takes was discarded, from a newest-first list. */
export function currentTake<T extends TakeSummary>(takes: readonly T[]): T | null {
  const setAside = new Set(takes.filter(isDiscarded).map((take) => take.video_id));
  return takes.find((take) => !setAside.has(take.video_id)) ?? null;
}
