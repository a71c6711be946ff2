import { isKnown } from '$lib/format';
import { CODEX, type TakeFacts } from './take';

export type CapUnit = 'dollars' | 'tokens' | 'percent';
export type ResumeForm = 'unavailable' | 'cap' | 'overage' | 'nothing';

/** The unit a take's cap is read and raised in. */
export function capUnit(take: TakeFacts): CapUnit {
  if (take.runner !== CODEX) return 'dollars';
  const tokenCap = take.cap_tokens;
  if (isKnown(tokenCap) && (take.video_spent_tokens ?? 0) >= tokenCap) return 'tokens';
  const mentionsPlan = (take.stop_detail ?? '').includes("plan's limit");
  if (isKnown(take.cap_used_percent) && (mentionsPlan || !isKnown(tokenCap))) return 'percent';
  return 'tokens';
}

/** What resuming the take asks for. */
export function resumeForm(take: TakeFacts): ResumeForm {
  if (!take.resumable) return 'unavailable';
  if (take.status === 'paused' && take.stop_kind === 'cap') return 'cap';
  if (take.status === 'paused' && take.stop_kind === 'overage' && !take.overage_opt_in) {
    return 'overage';
  }
  return 'nothing';
}
