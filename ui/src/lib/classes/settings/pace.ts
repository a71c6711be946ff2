import { plural } from '$lib/format';
import type { ClassState } from '../class-list';
import { weekOfSessions } from '../class-view';
import { lengthText } from '../schedule/study-times';

export function paceFacts(course: ClassState): Record<string, string> {
  const lengths = weekOfSessions(course);
  const byHand = lengthText(course.session_minutes);
  if (lengths.length === 0) {
    return {
      'SESSION LENGTH': '—',
      'A WEEK': 'no study times yet',
      'BY HAND': `${byHand} until a study time is set`,
    };
  }
  const extremes = new Set([Math.min(...lengths), Math.max(...lengths)]);
  const total = lengths.reduce((sum, minutes) => sum + minutes);
  return {
    'SESSION LENGTH': [...extremes].map(lengthText).join(' to '),
    'A WEEK': `${total} min · ${plural(lengths.length, 'session')}`,
    'BY HAND': `${byHand}, like most scheduled days`,
  };
}
