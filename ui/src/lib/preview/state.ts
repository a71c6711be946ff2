// The application state of the simulation, as `get_app_state` answers it.
import type { AppStateView, AppointmentView } from '$lib/api/generated';
import { clockText, instant, isoWeekday, localDate } from './clock';
import { restoreRefused } from './data';
import { programmeView } from './programmes';
import { catalogue } from './seed';
import { occurrenceOf, slotView, type World } from './world';

export function appointmentsToday(world: World, now = new Date()): AppointmentView[] {
  const weekday = isoWeekday(now);
  return world.slots
    .filter((slot) => slot.enabled && slot.weekdays.includes(weekday))
    .map((slot) => {
      const course = catalogue().find((each) => each.id === slot.subjectId);
      const fires = new Date(now);
      fires.setHours(slot.hour, slot.minute, 0, 0);
      const started = [...world.sittings.values()].find(
        (sitting) =>
          sitting.subjectId === slot.subjectId && sitting.openedAt.startsWith(localDate(now)),
      );
      return {
        id: occurrenceOf(slot, now),
        course_id: slot.subjectId,
        label: course?.label ?? slot.subjectId,
        short_code: course?.short_code ?? '',
        kind: course?.kind ?? 'engineering',
        rule_id: slot.id,
        local_date: localDate(now),
        local_time: clockText(slot.hour, slot.minute),
        fires_at: instant(fires),
        duration_minutes: world.programmes.get(slot.subjectId)?.sessionMinutes ?? 45,
        disposition: started
          ? started.status === 'in_progress'
            ? 'started'
            : 'completed'
          : slot.owed
            ? 'due'
            : 'scheduled',
        session_ref: started?.sessionId ?? null,
        make_up: false,
      };
    });
}

export function appState(world: World): AppStateView {
  const slots = world.slots.map((slot) => slotView(world, slot));
  const open = [...world.sittings.values()].filter((sitting) => sitting.status === 'in_progress');
  return {
    onboarded: world.onboarded,
    schedule_hour: 19,
    schedule_minute: 0,
    agent_ok: null,
    debug_day: true,
    enforcement_disarmed: world.switches.disarmed,
    schedule_paused: world.paused,
    wakeups_unavailable: false,
    helpers_unavailable: false,
    kiosk_level: world.kiosk,
    model: world.model,
    agent: world.agent,
    custom_agent_bin: world.customBin,
    selected_focus: world.switches.classId,
    deepseek_key_configured: world.deepseekKey,
    alarm: null,
    blocks: [],
    classroom_programs: catalogue().map((course) => programmeView(world, course.id)),
    classroom_slots: slots,
    classroom_due_count: slots.filter((slot) => slot.owed).length,
    active_classroom_sessions: open.map((sitting) => {
      const course = catalogue().find((each) => each.id === sitting.subjectId);
      return {
        session_id: sitting.sessionId,
        subject_id: sitting.subjectId,
        kind: sitting.kind,
        label: course?.label ?? sitting.subjectId,
        title: sitting.title,
        runtime: 'study',
        lifecycle: 'active',
        preparation: 'written',
      };
    }),
    appointments: appointmentsToday(world),
    focus: world.focus,
    restore_refused: restoreRefused(world),
    restores: 0,
  };
}
