import { same } from '$lib/recovery/published';

/**
 * What a form's field shows once the desk answers with what it stores: that, unless the learner
 * changed the field since `basis` (what was sent, or what was stored before), for then it is
 * their typing, kept, and unsaved as long as it differs from `stored`.
 */
export function keepTyped<T>(shown: T, basis: T, stored: T): T {
  return same(shown, basis) ? stored : shown;
}
