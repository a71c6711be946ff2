// The learner's history, the study pulse and the execution log of the simulation.
import type { LessonStatus, ProgressEntry, PulseDay, RunSummary } from '$lib/api/generated';
import { daysAgo, instant, localDate } from './clock';
import type { Area } from './handlers';
import { referenceLesson } from './lessons';
import { refuse } from './refuse';
import { catalogue, courseOf, languageOf } from './seed';
import type { World } from './world';

const PAGE_SIZE = 8;

/** A generator with a fixed seed, so that the picture is the same on every load. */
export function seeded(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

/** The preview's lessons all have a date, a class and a title. */
type WholeEntry = ProgressEntry & { date: string; subject_id: string; title: string };

export function history(world: World, now = new Date()): WholeEntry[] {
  const programmes = [world.switches.classId, world.switches.program ?? 'german', 'javascript'];
  const entries: WholeEntry[] = [];
  for (let index = 0; index < 48; index += 1) {
    const subjectId = programmes[index % programmes.length] as string;
    const language = courseOf(subjectId)?.kind === 'language';
    const status: LessonStatus =
      index === 0 ? 'in_progress' : index % 11 === 0 ? 'skipped' : 'completed';
    const study = index % 2 === 0;
    const title = language
      ? (languageOf(subjectId)?.levels[0]?.units[index % 10]?.title ?? subjectId)
      : referenceLesson(subjectId).title;
    entries.push({
      source: study ? 'study' : language ? 'language' : 'classroom',
      owner_id: `past-${index + 1}`,
      date: localDate(daysAgo(Math.floor((index * 24) / 48), now)),
      subject_id: subjectId,
      title,
      status,
      score: status === 'completed' ? 0.6 + ((index * 7) % 5) / 10 : null,
      can_read: status !== 'skipped',
      review: index % 7 === 3,
    });
  }
  return entries;
}

function streakOf(days: { date: string; completed: number }[], today: string): number {
  const done = new Set(days.filter((day) => day.completed > 0).map((day) => day.date));
  let streak = 0;
  let at = done.has(today) ? new Date() : daysAgo(1);
  while (done.has(localDate(at))) {
    streak += 1;
    at = daysAgo(1, at);
  }
  return streak;
}

function pulseDays(now = new Date()): PulseDay[] {
  const random = seeded(27);
  const monday = daysAgo((now.getDay() + 6) % 7, now);
  const first = daysAgo(25 * 7, monday);
  const days: PulseDay[] = [];
  for (let at = new Date(first); localDate(at) <= localDate(now); at = daysAgo(-1, at)) {
    const completed = random() < 0.55 ? 1 + Math.floor(random() * 2) : 0;
    days.push({
      date: localDate(at),
      completed,
      minutes: completed * 40,
      classes: completed ? ['system-design', 'german'].slice(0, completed) : [],
    });
  }
  return days;
}

function runs(world: World): RunSummary[] {
  const now = Date.now();
  const prepared = catalogue()
    .slice(0, 4)
    .map((course, index): RunSummary => ({
      run_id: `prepare:${course.id}:${index + 1}`,
      course_id: course.id,
      label: course.label,
      activity: 'lesson preparation',
      started_at: instant(new Date(now - (index + 1) * 86_400_000)),
      last_at: instant(new Date(now - (index + 1) * 86_400_000 + 240_000)),
      lines: 3,
      outcome: 'ready',
      error: null,
    }));
  if (world.log.length === 0) return prepared;
  const desk: RunSummary = {
    run_id: 'desk',
    course_id: null,
    label: 'desk',
    activity: 'desk',
    started_at: world.log[0]?.at ?? instant(),
    last_at: world.log.at(-1)?.at ?? instant(),
    lines: world.log.length,
    outcome: 'running',
    error: null,
  };
  return [desk, ...prepared];
}

function runLines(world: World, runId: string) {
  if (runId === 'desk') {
    return world.log.map((line, index) => ({
      id: index + 1,
      at: line.at,
      run_id: 'desk',
      course_id: line.course,
      line: line.line,
    }));
  }
  const all = runs(world);
  const run =
    all.find((each) => each.run_id === runId) ?? refuse('This run is no longer in the log.');
  // A line's id is the log's own, so it is unique across the runs.
  const first = 1000 * (all.indexOf(run) + 1);
  return ['preparing the lesson', 'the tutor wrote the lesson', 'the lesson passed its checks'].map(
    (line, index) => ({
      id: first + index,
      at: run.started_at,
      run_id: runId,
      course_id: run.course_id,
      line: `${run.label}: ${line}`,
    }),
  );
}

export function progressArea(world: World) {
  return {
    get_dashboard: ({ query }) => {
      const all = history(world);
      const search = (query?.search ?? '').toLowerCase();
      const matching = all.filter(
        (entry) =>
          (!query?.subject_id || entry.subject_id === query.subject_id) &&
          (!query?.status || entry.status === query.status) &&
          (entry.title.toLowerCase().includes(search) ||
            entry.subject_id.toLowerCase().includes(search)),
      );
      const lastPage = Math.max(0, Math.ceil(matching.length / PAGE_SIZE) - 1);
      const page = Math.min(Math.max(0, query?.page ?? 0), lastPage);
      const done = all.filter((entry) => entry.status === 'completed');
      const activity = Array.from({ length: 28 }, (_, index) => {
        const date = localDate(daysAgo(27 - index));
        return { date, completed: done.filter((entry) => entry.date === date).length };
      });
      const classes = catalogue().map((course) => ({
        subject_id: course.id,
        label: course.label,
        short_code: course.short_code,
        enabled: world.programmes.get(course.id)?.enabled ?? false,
        progress: 0,
        progress_label: `${done.filter((entry) => entry.subject_id === course.id).length} lessons`,
        completed_sessions: done.filter((entry) => entry.subject_id === course.id).length,
      }));
      return {
        today: localDate(),
        classes,
        completed_sessions: done.length,
        study_days: new Set(done.map((entry) => entry.date)).size,
        streak: streakOf(activity, localDate()),
        activity,
        history: matching.slice(page * PAGE_SIZE, (page + 1) * PAGE_SIZE),
        history_total: matching.length,
        page,
        page_size: PAGE_SIZE,
      };
    },
    get_study_pulse: () => {
      const days = pulseDays();
      const today = localDate();
      let longest = 0;
      let run = 0;
      for (const day of days) {
        run = day.completed > 0 ? run + 1 : 0;
        longest = Math.max(longest, run);
      }
      const week = days.slice(-((new Date().getDay() + 6) % 7) - 1);
      return {
        today,
        streak: streakOf(days, today),
        longest_streak: longest,
        study_days: days.filter((day) => day.completed > 0).length,
        completed_sessions: days.reduce((sum, day) => sum + day.completed, 0),
        days,
        week_minutes: week.reduce((sum, day) => sum + day.minutes, 0),
        week_target_minutes: 240,
        week_sessions: week.reduce((sum, day) => sum + day.completed, 0),
        pass_rate: 0.82,
      };
    },
    get_progress_lesson: ({ source, ownerId }) => {
      const entry = history(world).find(
        (each) => each.owner_id === ownerId && each.source === source,
      );
      if (!entry?.can_read) return null;
      const language = courseOf(entry.subject_id)?.kind === 'language';
      return {
        title: entry.title,
        date: entry.date,
        markdown: language
          ? `## ${entry.title}\n\nA language lesson of ${entry.date}.`
          : referenceLesson(entry.subject_id).markdown,
        course_id: null,
        classroom_session_id: null,
        study_session_id: entry.source === 'study' ? ownerId : null,
      };
    },
    list_execution_runs: () => runs(world),
    get_execution_log: ({ runId }) => runLines(world, runId),
    get_recent_execution_log: ({ limit }) => {
      const lines = runs(world)
        .flatMap((run) => runLines(world, run.run_id))
        .sort((a, b) => a.at.localeCompare(b.at) || a.id - b.id);
      const count = limit == null ? 300 : Math.min(2000, Math.max(1, limit));
      return lines.slice(-count);
    },
  } satisfies Area;
}
