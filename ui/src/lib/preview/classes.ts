// Classes, their settings and their study times, with the interface's own overlap rule.
import type {
  ClassroomProgramView,
  CurriculumConceptView,
  ScheduleConflict,
} from '$lib/api/generated';
import { classState } from '$lib/classes/class-list';
import { findOverlaps } from '$lib/classes/schedule/overlaps';
import { dayName, timeText, type Pattern } from '$lib/classes/schedule/study-times';
import { stageIndex } from './courses';
import type { Area } from './handlers';
import { acceptedPath, pathSummary } from './paths';
import { programmeView } from './programmes';
import { refuse } from './refuse';
import { catalogue, conceptsOf, courseOf } from './seed';
import { appointmentsToday, appState } from './state';
import { changed, slotView, type World } from './world';

export function overlapSentence(conflicts: ScheduleConflict[]): string {
  const [first] = conflicts;
  if (!first) return '';
  const at = (day: number, hour: number, minute: number) =>
    `${dayName(day)} at ${timeText({ hour, minute })}`;
  const others = conflicts.length - 1;
  const more = others > 0 ? ` and ${others} other overlap${others === 1 ? '' : 's'}` : '';
  return (
    `${first.label} on ${at(first.weekday, first.hour, first.minute)} overlaps ` +
    `${first.with_label} on ${at(first.with_weekday, first.with_hour, first.with_minute)} ` +
    `(${first.with_session_minutes} min)${more}. Choose another time or shorten a session.`
  );
}

function overlapsOf(world: World, subjectId: string, pattern: Pattern & { id: number | null }) {
  const state = appState(world);
  const program = state.classroom_programs.find((each) => each.subject_id === subjectId);
  if (!program) refuse(`unknown classroom subject: ${subjectId}`);
  return findOverlaps(pattern, classState(program, state), state);
}

function programme(world: World, subjectId: string) {
  return world.programmes.get(subjectId) ?? refuse(`unknown classroom subject: ${subjectId}`);
}

const NO_PATH =
  "Choose this class's starting point first: start from scratch, find your level, or pick a stage. Then activate it.";

function conceptViews(world: World, focus: string): CurriculumConceptView[] {
  const course = courseOf(focus);
  const path = acceptedPath(focus);
  const entry = stageIndex(course?.entry_points ?? [], path?.recommendation.entry_point ?? '');
  const status = (slug: string, phase: string): CurriculumConceptView['path_status'] => {
    const recommendation = path?.recommendation;
    if (!recommendation) return 'not_assessed';
    if (recommendation.checked.some((each) => each.id === slug)) return 'prior_knowledge_checked';
    if (recommendation.bypassed.some((each) => each.id === slug)) return 'bypassed_by_choice';
    if (recommendation.refreshers.some((each) => each.id === slug)) return 'needs_refresher';
    if (recommendation.bridges.some((each) => each.id === slug)) return 'bridge';
    if (recommendation.earlier_topics.some((each) => each.id === slug)) return 'bypassed_by_choice';
    return stageIndex(course?.entry_points ?? [], phase) < entry
      ? 'bypassed_by_choice'
      : 'upcoming';
  };
  return conceptsOf(focus).map((concept, index) => ({
    id: index + 1,
    slug: concept.slug,
    title: concept.title,
    category: concept.category,
    tier: concept.tier,
    phase: concept.curriculum.phase,
    core: concept.curriculum.core,
    prerequisites: concept.prereqs,
    mastery_state: 'unseen',
    times_picked: 0,
    last_picked_date: null,
    learner_outcome: concept.curriculum.learner_outcome,
    artifact: concept.curriculum.artifact,
    related_concepts: concept.curriculum.related_concepts,
    path_status: status(concept.slug, concept.curriculum.phase),
    required: concept.curriculum.core,
  }));
}

export function classesArea(world: World) {
  return {
    get_catalog: () => catalogue(),
    get_curriculum_map: ({ focus }) => {
      const course = courseOf(focus) ?? refuse(`unknown classroom subject: ${focus}`);
      const concepts = conceptViews(world, focus);
      const summary = pathSummary(focus);
      const count = (status: string) =>
        concepts.filter((each) => each.path_status === status).length;
      return {
        focus,
        label: course.label,
        month_outcome: course.outcome,
        completed_sessions: programme(world, focus).completed,
        current_phase: course.entry_points[0]?.id ?? '',
        concepts,
        path: summary
          ? {
              revision: summary.revision,
              entry_label: summary.entry_label,
              required_total: concepts.filter((each) => each.required).length,
              required_done: 0,
              coverage_total: concepts.length,
              coverage_done: 0,
              taught: 0,
              set_aside:
                count('not_assessed') +
                count('bypassed_by_choice') +
                count('prior_knowledge_checked'),
              bypassed: count('bypassed_by_choice'),
              checked: count('prior_knowledge_checked'),
              refreshers: count('needs_refresher'),
              bridges: count('bridge'),
            }
          : null,
        bridge_proposals: [],
        challenges_available: !focus.startsWith('custom-'),
      };
    },
    configure_classroom_program: ({ input }) => {
      const own = programme(world, input.subject_id);
      const language = courseOf(input.subject_id)?.kind === 'language';
      if (input.enabled && !own.enabled) {
        if (!acceptedPath(input.subject_id)) refuse(NO_PATH);
        const slots = world.slots.filter(
          (slot) => slot.subjectId === input.subject_id && slot.enabled,
        );
        if (slots.length === 0)
          refuse("Add a study time in this class's Schedule tab before activating it.");
      }
      if (input.session_minutes < 10 || input.session_minutes > 480) {
        refuse('class session length must be between 10 and 480 minutes');
      }
      if (input.agent === 'custom' && !input.custom_agent_bin?.trim())
        refuse('custom class agent needs a binary command');
      if (!language && (input.start_level || input.target_level || input.weekly_minutes)) {
        refuse('language-only settings cannot be applied to an engineering subject');
      }
      const open = [...world.sittings.values()].some(
        (each) => each.subjectId === input.subject_id && each.status === 'in_progress',
      );
      if (!input.enabled && own.enabled && open)
        refuse('finish the active class session before disabling it');
      if (input.enabled && !own.enabled) {
        const conflicts = world.slots
          .filter((slot) => slot.subjectId === input.subject_id && slot.enabled)
          .flatMap((slot) => overlapsOf(world, input.subject_id, { ...slot, id: slot.id }))
          .filter((conflict) => conflict.with_subject_id !== input.subject_id);
        if (conflicts.length > 0) refuse(overlapSentence(conflicts));
      }
      Object.assign(own, {
        enabled: input.enabled,
        agent: input.agent,
        model: input.model,
        customBin: input.custom_agent_bin ?? '',
        sessionMinutes: input.session_minutes,
      });
      if (input.start_level) own.startLevel = input.start_level;
      if (input.target_level) own.targetLevel = input.target_level;
      if (input.weekly_minutes) own.targetWeeklyMinutes = input.weekly_minutes;
      changed(world);
      return programmeView(world, input.subject_id);
    },
    upsert_classroom_slot: ({ input }) => {
      programme(world, input.subject_id);
      const durations = input.durations ?? {};
      if (Object.values(durations).some((minutes) => minutes < 10 || minutes > 480)) {
        refuse("a day's study time must last between 10 and 480 minutes");
      }
      const existing =
        input.id == null ? undefined : world.slots.find((slot) => slot.id === input.id);
      if (input.id != null && !existing) refuse('classroom slot was not found');
      const pattern = {
        id: input.id ?? null,
        hour: input.hour,
        minute: input.minute,
        weekdays: input.weekdays,
        durations,
        starts: input.starts ?? {},
      };
      if (input.enabled) {
        const conflicts = overlapsOf(world, input.subject_id, pattern);
        if (conflicts.length > 0) refuse(overlapSentence(conflicts));
      }
      const saved = {
        id: existing?.id ?? world.nextSlot++,
        subjectId: input.subject_id,
        hour: input.hour,
        minute: input.minute,
        weekdays: [...input.weekdays].sort(),
        enabled: input.enabled,
        durations,
        starts: input.starts ?? {},
        source: 'manual' as const,
        owed: existing?.owed ?? false,
      };
      world.slots = existing
        ? world.slots.map((slot) => (slot === existing ? saved : slot))
        : [...world.slots, saved];
      changed(world);
      return world.slots.map((slot) => slotView(world, slot));
    },
    delete_classroom_slot: ({ id }) => {
      const slot =
        world.slots.find((each) => each.id === id) ?? refuse('classroom slot was not found');
      if (slotView(world, slot).in_progress)
        refuse('A lesson of this study time is in progress. Finish it first.');
      world.slots = world.slots.filter((each) => each !== slot);
      if (!world.slots.some((each) => each.subjectId === slot.subjectId && each.enabled)) {
        programme(world, slot.subjectId).enabled = false;
      }
      changed(world);
      return world.slots.map((each) => slotView(world, each));
    },
    plan_classroom_schedule: ({ input }) => {
      const own = programme(world, input.subject_id);
      if (input.windows.length === 0) refuse('add at least one availability window');
      for (const free of input.windows) {
        if (free.end_hour * 60 + free.end_minute <= free.start_hour * 60 + free.start_minute) {
          refuse('availability window end time must be after its start time');
        }
        if (!free.weekdays.some((day) => day >= 1 && day <= 7))
          refuse('every availability window needs at least one valid weekday');
      }
      const slots = input.windows.map((free) => ({
        hour: free.start_hour,
        minute: free.start_minute,
        weekdays: free.weekdays.filter((day) => day >= 1 && day <= 7),
      }));
      const conflicts = slots.flatMap((slot) =>
        overlapsOf(world, input.subject_id, { ...slot, id: null, durations: {}, starts: {} }),
      );
      const manual = conflicts.find((conflict) => conflict.with_subject_id === input.subject_id);
      if (manual) {
        refuse(
          `A manual class already uses ${timeText({ hour: manual.with_hour, minute: manual.with_minute })}. Choose another planning window or edit that class time first.`,
        );
      }
      const total = slots.reduce((sum, slot) => sum + slot.weekdays.length * own.sessionMinutes, 0);
      let program: ClassroomProgramView | null = null;
      let schedule = null;
      if (input.commit) {
        if (conflicts.length > 0) refuse(overlapSentence(conflicts));
        world.slots = world.slots.filter(
          (slot) => !(slot.subjectId === input.subject_id && slot.source === 'planned'),
        );
        for (const slot of slots) {
          world.slots.push({
            id: world.nextSlot++,
            subjectId: input.subject_id,
            ...slot,
            enabled: true,
            durations: {},
            starts: {},
            source: 'planned',
            owed: false,
          });
        }
        own.learningGoal = input.learning_goal ?? own.learningGoal;
        own.targetWeeklyMinutes = input.target_weekly_minutes;
        changed(world);
        program = programmeView(world, input.subject_id);
        schedule = world.slots
          .filter((slot) => slot.subjectId === input.subject_id)
          .map((slot) => slotView(world, slot));
      }
      return {
        slots,
        total_weekly_minutes: total,
        target_weekly_minutes: input.target_weekly_minutes,
        meets_target: total >= input.target_weekly_minutes,
        conflicts,
        program,
        schedule,
      };
    },
    reschedule_appointment: () => refuse('Appointments need the desktop app.'),
    skip_appointment: () => refuse('Appointments need the desktop app.'),
    end_block: () => refuse('Study blocks need the desktop app.'),
    get_class_appointments: ({ subjectId }) =>
      appointmentsToday(world).filter((each) => each.course_id === subjectId),
    set_class_focus_policy: ({ subjectId, policy }) => {
      const own = programme(world, subjectId);
      if (!acceptedPath(subjectId)) refuse(NO_PATH);
      own.focusPolicy = policy;
      changed(world);
      return programmeView(world, subjectId);
    },
  } satisfies Area;
}
