// The classroom programmes of the simulation, as the desk describes them.
import type { ClassroomProgramView, LanguageProgramView } from '$lib/api/generated';
import { daysAgo, localDate } from './clock';
import { pathSummary } from './paths';
import { courseOf, languageOf } from './seed';
import type { World } from './world';

const LEVELS = ['A1', 'A2', 'B1', 'B2'];

export function languageProgress(world: World, id: string): LanguageProgramView | null {
  const language = languageOf(id);
  const programme = world.programmes.get(id);
  if (!language || !programme) return null;
  const start = LEVELS.indexOf(programme.startLevel);
  const target = LEVELS.indexOf(programme.targetLevel);
  const required = language.levels
    .slice(start, target + 1)
    .reduce((sum, level) => sum + level.units.length * level.sessions_per_unit, 0);
  const completed = Math.min(programme.completed, required);
  const weekly = programme.targetWeeklyMinutes || 120;
  return {
    language: id,
    label: language.label,
    native_label: language.native_label,
    enabled: programme.enabled,
    start_level: programme.startLevel,
    current_level: programme.startLevel,
    target_level: programme.targetLevel,
    start_date: localDate(daysAgo(14)),
    target_date: localDate(daysAgo(-300)),
    weekly_minutes: weekly,
    session_minutes: programme.sessionMinutes,
    completed_steps: completed,
    required_steps: required,
    progress: required ? completed / required : 0,
    total_completed_steps: completed,
    total_required_steps: required,
    recommended_weekly_minutes: 120,
    pace_status: 'on_track',
    pace_message: 'At this pace you reach your target level on time.',
    milestones: LEVELS.slice(start, target + 1).map((level, index) => ({
      level,
      target_date: localDate(daysAgo(-100 * (index + 1))),
      reached: false,
    })),
    skills: ['listening', 'reading', 'spoken_interaction', 'writing'].map((skill, index) => ({
      id: skill,
      label: skill.replace('_', ' ').replace(/^./, (first) => first.toUpperCase()),
      score: 0.35 + index * 0.1,
      encounters: 3 + index,
    })),
    official_sources: language.official_sources,
  };
}

export function programmeView(world: World, id: string): ClassroomProgramView {
  const course = courseOf(id);
  const programme = world.programmes.get(id);
  if (!course || !programme) throw new Error(`unknown classroom subject: ${id}`);
  const language = course.kind === 'language';
  const summary = pathSummary(id);
  return {
    subject_id: id,
    kind: course.kind,
    label: course.label,
    native_label: course.native_label,
    short_code: course.short_code,
    enabled: programme.enabled,
    agent: programme.agent,
    model: programme.model,
    custom_agent_bin: programme.customBin,
    prompt_profile: course.prompt_profile,
    prompt_version: 'v1',
    session_minutes: programme.sessionMinutes,
    learning_goal: programme.learningGoal,
    target_weekly_minutes: programme.targetWeeklyMinutes,
    progress: Math.min(1, programme.completed / 24),
    progress_label: `${programme.completed} lessons`,
    completed: false,
    language_progress: language ? languageProgress(world, id) : null,
    accepted_path: summary,
    focus_policy: programme.focusPolicy,
    route: summary
      ? {
          revision: summary.revision,
          entry_label: summary.entry_label,
          required_total: 24,
          required_done: programme.completed,
          coverage_total: 30,
          coverage_done: programme.completed,
          demonstrated: 0,
          needs_review: 0,
          next: null,
          stale: false,
        }
      : null,
    review_due: 0,
  };
}
