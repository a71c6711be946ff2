import { scrollBehavior } from '$lib/state';
import type { IconName } from './icons';
import type { LessonSection } from './markdown/sections';

export type MapStage = 'practice' | 'check';

export interface Plan {
  learn_minutes: number;
  practice_minutes: number;
  check_minutes: number;
}

export interface MapEntry {
  label: string;
  icon: IconName;
  purpose: string;
  /** Such as "~4 min"; empty for a section without a hint. */
  time: string;
  state: 'done' | 'current' | 'ahead';
  jump: () => void;
}

export function scrollToSection(section: LessonSection): void {
  section.element.scrollIntoView({ behavior: scrollBehavior(), block: 'start' });
}

function stateOf(index: number, current: number): MapEntry['state'] {
  if (index === current) return 'current';
  return index < current ? 'done' : 'ahead';
}

/** Once a stage is reached, all the reading counts as done. */
export function sectionEntries(
  sections: readonly LessonSection[],
  current: number,
  stage: MapStage | null,
  jump: (section: LessonSection) => void,
): MapEntry[] {
  return sections.map((section) => ({
    label: section.display,
    icon: section.icon,
    purpose: section.purpose,
    time: section.hint ? `~${section.hint.minutes} min` : '',
    state: stage ? 'done' : stateOf(section.index, current),
    jump: () => jump(section),
  }));
}

export function stageEntries(
  plan: Plan,
  stage: MapStage | null,
  jump: (stage: MapStage) => void,
): MapEntry[] {
  const stages = [
    { id: 'practice', label: 'Practice', icon: 'list-checks', minutes: plan.practice_minutes },
    { id: 'check', label: 'Check', icon: 'circle-check', minutes: plan.check_minutes },
  ] as const;
  const current = stages.findIndex(({ id }) => id === stage);
  return stages.map(({ id, label, icon, minutes }, index) => ({
    label,
    icon,
    purpose: '',
    time: `${minutes} min`,
    state: stateOf(index, current),
    jump: () => jump(id),
  }));
}
