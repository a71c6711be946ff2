// The learner's own classes in the class builder, kept in memory, and the practice banks.
import type {
  CourseBrief,
  CourseDraft,
  CustomCourseView,
  PracticeReply,
  Question,
} from '$lib/api/generated';
import { slugOf } from '$lib/builder/builder';
import { checkDraft } from '$lib/builder/editor-check';
import { instant } from './clock';
import { fingerprint } from './courses';
import type { Area } from './handlers';
import { pause, refuse } from './refuse';
import { bankOf, concepts, courseOf, published } from './seed';
import { changed, newProgramme, note, type World } from './world';

const STAGES = [
  { id: 'foundations', label: 'Foundations' },
  { id: 'mechanisms', label: 'Core mechanisms' },
  { id: 'production', label: 'Practical application' },
  { id: 'synthesis', label: 'Integration and capstone' },
];

/** The tag of the desk's class files. */
const CLASS_FILE_FORMAT = 'vellacord-class/1';

/** What a class file's draft must hold to be read at all. */
const DRAFT_KEYS: [keyof CourseDraft, 'text' | 'list'][] = [
  ['label', 'text'],
  ['short_code', 'text'],
  ['title', 'text'],
  ['summary', 'text'],
  ['context', 'text'],
  ['outcome', 'text'],
  ['environment', 'text'],
  ['source_hosts', 'list'],
  ['entry_points', 'list'],
  ['topics', 'list'],
];

const classes = new WeakMap<World, Map<string, CustomCourseView>>();
const practice = new WeakMap<World, Map<string, Question[]>>();

function customOf(world: World): Map<string, CustomCourseView> {
  let map = classes.get(world);
  if (!map) classes.set(world, (map = new Map()));
  return map;
}

function practiceOf(world: World, courseId: string): Question[] {
  let map = practice.get(world);
  if (!map) practice.set(world, (map = new Map()));
  return map.get(courseId) ?? map.set(courseId, []).get(courseId) ?? [];
}

function view(world: World, id: string): CustomCourseView {
  return customOf(world).get(id) ?? refuse('This class is no longer in the builder.');
}

/** Recomputes what the checks say after any change, as the desk does. */
function recheck(course: CustomCourseView): CustomCourseView {
  course.issues = checkDraft(course.draft);
  const cited = new Set(
    course.draft.topics.flatMap((topic) => topic.curriculum.primary_sources).filter(Boolean),
  );
  const checked = course.sources.filter((source) => cited.has(source.url));
  const hash = fingerprint(JSON.stringify(course.draft));
  const open = course.review.filter((finding) => finding.status === 'open').length;
  const pending = checked.filter(
    (source) => source.state !== 'reachable' && !source.accepted,
  ).length;
  const unchecked = [...cited].filter(
    (url) => !checked.some((source) => source.url === url),
  ).length;
  const blockers = [
    course.issues.length
      ? `The draft fails ${course.issues.length} check${course.issues.length === 1 ? '' : 's'}.`
      : '',
    course.review.length === 0 ? 'The tutor has not reviewed the draft yet.' : '',
    open ? `${open} review finding${open === 1 ? ' is' : 's are'} still open.` : '',
    unchecked || pending ? 'Some sources are not checked or not answered.' : '',
    course.bank ? '' : 'The placement questions are not written yet.',
    course.checks.read && course.checks.draft_hash === hash
      ? ''
      : 'Confirm that you read this version.',
  ].filter(Boolean);
  course.checks = {
    draft_hash: hash,
    reviewed: course.review.length > 0,
    review_current: true,
    open_findings: open,
    fetched: checked.length > 0,
    unchecked_sources: unchecked,
    pending_sources: pending,
    read: course.checks.read && course.checks.draft_hash === hash,
    bank_current: (course.bank?.questions ?? []).every((question) =>
      course.draft.topics.some(
        (topic) =>
          `${course.id}-${topic.slug}` === question.competency &&
          topic.curriculum.phase === question.entry_point,
      ),
    ),
    blockers,
  };
  course.updated_at = instant();
  return course;
}

/** A whole draft, written from sample topics of the seed as the tutor would write it. */
function cannedDraft(course: CustomCourseView): CourseDraft {
  const picked = STAGES.flatMap((stage) =>
    concepts
      .filter(
        (concept) => concept.focus === 'system-design' && concept.curriculum.phase === stage.id,
      )
      .slice(0, 2),
  );
  const slugs = new Set(picked.map((concept) => concept.slug));
  return {
    ...course.draft,
    summary: course.brief.outcome,
    context: course.brief.background || course.brief.outcome,
    outcome: course.brief.outcome,
    environment: 'A text editor and a terminal.',
    source_hosts: course.brief.trusted_hosts,
    entry_points: STAGES,
    topics: picked.map((concept) => ({
      slug: concept.slug,
      title: concept.title,
      category: concept.category,
      prereqs: concept.prereqs.filter((slug) => slugs.has(slug)),
      curriculum: { ...concept.curriculum, related_concepts: [] },
    })),
  };
}

function cannedQuestions(
  courseId: string,
  draft: CourseDraft,
  count: number,
  stage?: string,
): Question[] {
  const topics = draft.topics.filter((topic) => !stage || topic.curriculum.phase === stage);
  return Array.from({ length: count }, (_, index) => {
    const topic = topics[index % Math.max(1, topics.length)];
    const slug = topic?.slug ?? 'first-topic';
    return {
      id: `${courseId}-${stage ?? 'entry'}-${Date.now().toString(36)}-${index + 1}`,
      criterion: `${courseId}-criterion-${(index % Math.max(1, topics.length)) + 1}`,
      competency: `${courseId}-${slug}`,
      entry_point: topic?.curriculum.phase ?? 'foundations',
      label: topic?.title ?? 'First topic',
      prompt: `Which statement about ${topic?.title ?? 'this topic'} holds?`,
      choices: [
        { id: '1', text: topic?.curriculum.learner_outcome || 'The outcome the topic names.' },
        { id: '2', text: topic?.curriculum.misconceptions[0] || 'A common misconception.' },
        { id: '3', text: 'Neither of these.' },
      ],
      answer: '1',
      explanation:
        'The first choice restates what the topic teaches; the second is its misconception.',
      followup_for: null,
      source: topic?.curriculum.primary_sources[0] ?? '',
    };
  });
}

async function job(
  world: World,
  id: string,
  kind: string,
  work: (course: CustomCourseView) => void,
) {
  const course = view(world, id);
  if (course.working) refuse(`A ${course.working} job is already running on this class.`);
  course.working = kind;
  note(world, `class builder: ${kind} started for ${course.brief.title}`, `builder:${id}`);
  try {
    await pause(900 + Math.round(Math.random() * 900));
    work(course);
  } finally {
    course.working = null;
  }
  return recheck(course);
}

function practiceReply(world: World, courseId: string): PracticeReply {
  const questions = practiceOf(world, courseId);
  const usable = questions.filter((question) => !question.voided);
  const bundled = bankOf(courseId);
  return {
    course_id: courseId,
    questions,
    per_stage: STAGES.map((stage) => ({
      ...stage,
      stage: stage.id,
      count: usable.filter((question) => question.entry_point === stage.id).length,
    })).map(({ stage, label, count }) => ({ stage, label, count })),
    usable: usable.length,
    written_at: questions.length ? instant() : null,
    checks_bank: bundled
      ? { source: 'bundled', questions: bundled.questions.length }
      : { source: 'none', questions: 0 },
    working: false,
    asked: 0,
    added: 0,
    dropped: [],
  };
}

function createCourse(world: World, brief: CourseBrief, origin: string): CustomCourseView {
  if (!brief.title.trim()) refuse('Give the class a title.');
  if (brief.outcome.trim().split(/\s+/).length < 5)
    refuse('Say in five words or more what the class should let you do.');
  let id = `custom-${slugOf(brief.title) || 'class'}`;
  for (let number = 2; customOf(world).has(id); number += 1)
    id = `custom-${slugOf(brief.title)}-${number}`;
  const now = instant();
  const course: CustomCourseView = {
    id,
    version: 0,
    status: 'draft',
    origin,
    brief,
    draft: {
      id,
      label: brief.title.trim(),
      native_label: '',
      short_code: brief.title.trim().slice(0, 2).toUpperCase(),
      title: brief.title.trim(),
      summary: '',
      context: '',
      outcome: brief.outcome,
      environment: '',
      source_hosts: brief.trusted_hosts,
      entry_points: STAGES,
      topics: [
        {
          slug: 'first-topic',
          title: 'First topic',
          category: 'fundamentals',
          prereqs: [],
          curriculum: {
            phase: 'foundations',
            core: true,
            learner_outcome: '',
            mechanisms: [],
            production_scenario: '',
            misconceptions: [],
            evidence: '',
            artifact: '',
            primary_sources: [],
            related_concepts: [],
          },
        },
      ],
    },
    issues: [],
    review: [],
    sources: [],
    checks: {
      draft_hash: '',
      reviewed: false,
      review_current: false,
      open_findings: 0,
      fetched: false,
      unchecked_sources: 0,
      pending_sources: 0,
      read: false,
      bank_current: true,
      blockers: [],
    },
    bank: null,
    created_at: now,
    updated_at: now,
    published_at: null,
    working: null,
    working_at: null,
  };
  customOf(world).set(id, course);
  return recheck(course);
}

export function builderArea(world: World) {
  const emitting = (course: CustomCourseView) => {
    changed(world);
    return course;
  };
  return {
    list_custom_courses: () =>
      [...customOf(world).values()]
        .sort((a, b) => b.updated_at.localeCompare(a.updated_at))
        .map((course) => ({
          id: course.id,
          label: course.draft.label,
          version: course.version,
          status: course.status,
          origin: course.origin,
          topics: course.draft.topics.length,
          updated_at: course.updated_at,
          working: course.working,
        })),
    get_custom_course: ({ id }) => view(world, id),
    create_custom_course: ({ brief, origin }) => createCourse(world, brief, origin),
    save_custom_course_brief: ({ id, brief }) => recheck(Object.assign(view(world, id), { brief })),
    save_custom_course_draft: ({ id, draft }) => recheck(Object.assign(view(world, id), { draft })),
    draft_custom_course: ({ id }) =>
      job(world, id, 'draft', (course) => (course.draft = cannedDraft(course))),
    review_custom_course: ({ id }) =>
      job(world, id, 'review', (course) => {
        const [first, second] = course.draft.topics;
        course.review = [
          {
            severity: 'medium',
            topic: first?.slug ?? '',
            message: 'The outcome names no way to show it was reached.',
            fix: 'Say what the learner hands in.',
            status: 'open',
            note: '',
            carried: false,
          },
          {
            severity: 'low',
            topic: second?.slug ?? '',
            message: 'Two mechanisms say the same thing.',
            fix: 'Merge them.',
            status: 'open',
            note: '',
            carried: false,
          },
        ];
      }),
    fix_custom_course_finding: ({ id, index }) =>
      job(world, id, 'fix', (course) => {
        const finding = course.review[index] ?? refuse('that finding is not in the review');
        finding.status = 'fixed';
      }),
    fix_all_custom_course_findings: ({ id }) =>
      job(world, id, 'fix', (course) =>
        course.review.forEach((finding) => finding.status === 'open' && (finding.status = 'fixed')),
      ),
    verify_custom_course_sources: ({ id }) =>
      job(world, id, 'sources', (course) => {
        const urls = [
          ...new Set(
            course.draft.topics
              .flatMap((topic) => topic.curriculum.primary_sources)
              .filter(Boolean),
          ),
        ];
        course.sources = course.draft.topics.flatMap((topic) =>
          topic.curriculum.primary_sources.filter(Boolean).map((url) => ({
            topic: topic.slug,
            url,
            state: urls.indexOf(url) === 1 ? 'unreachable' : 'reachable',
            accepted: false,
          })),
        );
      }),
    replace_custom_course_source: ({ id, url }) =>
      job(world, id, 'sources', (course) => {
        const source =
          course.sources.find((each) => each.url === url) ??
          refuse(`no replacement found: ${url} is not a source of this class`);
        source.state = 'reachable';
      }),
    replace_all_custom_course_sources: ({ id }) =>
      job(world, id, 'sources', (course) =>
        course.sources.forEach((source) => (source.state = 'reachable')),
      ),
    write_custom_course_bank: ({ id }) =>
      job(world, id, 'bank', (course) => {
        if (course.issues.length)
          refuse(`fix the draft before writing its questions: ${course.issues[0]?.message ?? ''}`);
        course.bank = {
          course_id: id,
          version: 'entry-v1',
          estimated_minutes: 14,
          scope_note: 'Twelve questions, three for each stage.',
          questions: STAGES.flatMap((stage) => cannedQuestions(id, course.draft, 3, stage.id)),
        };
      }),
    resolve_custom_course_finding: ({ id, index, status, note: text }) => {
      const course = view(world, id);
      const finding = course.review[index] ?? refuse('that finding is not in the review');
      Object.assign(finding, { status, note: text });
      return emitting(recheck(course));
    },
    accept_custom_course_source: ({ id, url, accepted }) => {
      const course = view(world, id);
      for (const source of course.sources) if (source.url === url) source.accepted = accepted;
      return emitting(recheck(course));
    },
    mark_custom_course_read: ({ id, read }) => {
      const course = view(world, id);
      course.checks.read = read;
      course.checks.draft_hash = fingerprint(JSON.stringify(course.draft));
      return emitting(recheck(course));
    },
    void_custom_question: ({ id, questionId, reason }) => {
      const course = view(world, id);
      const question =
        course.bank?.questions.find((each) => each.id === questionId) ??
        refuse('That question is not in the bank.');
      Object.assign(question, { voided: true, void_reason: reason });
      note(
        world,
        `class builder: a key in ${course.draft.label} was disputed (${reason}); the question is set aside`,
      );
      return emitting(recheck(course));
    },
    publish_custom_course: ({ id }) => {
      const course = recheck(view(world, id));
      if (course.issues.length)
        refuse(`the draft is not ready to publish: ${course.issues[0]?.message ?? ''}`);
      if (course.checks.blockers.length)
        refuse(`the class is not ready to publish: ${course.checks.blockers.join(' ')}`);
      course.version += 1;
      course.status = 'published';
      course.published_at = instant();
      const { draft } = course;
      const definition = {
        id,
        course_id: id,
        kind: 'engineering' as const,
        label: draft.label,
        native_label: draft.native_label,
        short_code: draft.short_code,
        title: draft.title,
        summary: draft.summary,
        version: `v${course.version}`,
        context: draft.context,
        outcome: draft.outcome,
        environment: draft.environment,
        prompt_profile: 'classroom.custom',
        prerequisite_courses: [],
        source_hosts: draft.source_hosts,
        reference_lessons: [],
        capabilities: ['explanation', 'knowledge_checks', 'tutor'],
        entry_points: draft.entry_points,
      };
      const at = published.findIndex((each) => each.id === id);
      if (at >= 0) published.splice(at, 1, definition);
      else published.push(definition);
      if (!world.programmes.has(id)) {
        world.programmes.set(
          id,
          newProgramme(
            id,
            {
              agent: course.brief.agent || world.agent,
              model: course.brief.model || world.model,
              customBin: course.brief.custom_agent_bin,
            },
            45,
          ),
        );
      }
      note(world, `class builder: published ${draft.title}`);
      return emitting(course);
    },
    delete_custom_course_draft: ({ id }) => {
      const course = view(world, id);
      if (course.status === 'published')
        refuse('a published class keeps its lessons; retire it from its settings instead');
      customOf(world).delete(id);
      changed(world);
      return null;
    },
    export_custom_course: ({ id }) => {
      const course = view(world, id);
      // As the desk names it: the label in its own letters, without what a file system refuses.
      const label = course.draft.label.replace(/["*/:<>?\\|\p{Cc}]/gu, '-').trim();
      const file = `${label || id}.vellacord-class.json`;
      return { path: `~/Documents/Vellacord Reva/Classes/${file}`, file_name: file };
    },
    import_custom_course: ({ text }) => {
      let parsed: unknown;
      try {
        parsed = JSON.parse(text);
      } catch (failure) {
        refuse(`not a class file: ${failure instanceof Error ? failure.message : String(failure)}`);
      }
      const file = parsed as {
        format?: unknown;
        brief?: CustomCourseView['brief'];
        draft?: CourseDraft;
      };
      if (file.format !== CLASS_FILE_FORMAT || !file.brief || !file.draft) {
        refuse(
          `this is not a class file the desk understands (${String(file.format ?? 'no tag')})`,
        );
      }
      const draft = file.draft as unknown as Record<string, unknown>;
      const missing = DRAFT_KEYS.find(([key, kind]) =>
        kind === 'list' ? !Array.isArray(draft[key]) : typeof draft[key] !== 'string',
      );
      if (missing) refuse(`not a class file: the draft has no ${missing[0]}`);
      // As the desk does: a brief without a title or outcome takes the draft's, and no command.
      const brief: CourseBrief = {
        ...{
          title: '',
          outcome: '',
          background: '',
          trusted_hosts: [],
          agent: world.agent,
          model: world.model,
        },
        ...file.brief,
        custom_agent_bin: '',
      };
      if (!brief.title.trim()) brief.title = file.draft.label;
      if (brief.outcome.trim().split(/\s+/).length < 5) brief.outcome = file.draft.outcome;
      const created = createCourse(world, brief, 'import');
      created.draft = { ...file.draft, id: created.id };
      changed(world);
      return recheck(created);
    },
    get_practice_bank: ({ courseId }) => practiceReply(world, courseId),
    write_practice_questions: async ({ courseId, stage }) => {
      const course = courseOf(courseId);
      if (!course)
        refuse('publish the class first; practice questions follow its published topics');
      const custom = customOf(world).get(courseId);
      const draft: CourseDraft = custom?.draft ?? {
        id: courseId,
        label: course.label,
        native_label: '',
        short_code: '',
        title: course.title,
        summary: '',
        context: '',
        outcome: '',
        environment: '',
        source_hosts: [],
        entry_points: course.entry_points,
        topics: concepts
          .filter((concept) => concept.focus === courseId)
          .map((concept) => ({
            slug: concept.slug,
            title: concept.title,
            category: concept.category,
            prereqs: [],
            curriculum: concept.curriculum,
          })),
      };
      if (!draft.topics.some((topic) => topic.curriculum.phase === stage)) {
        refuse(
          `The ${STAGES.find((each) => each.id === stage)?.label ?? stage} stage has no topics to ask about`,
        );
      }
      await pause(1500);
      practiceOf(world, courseId).push(...cannedQuestions(courseId, draft, 8, stage));
      return { ...practiceReply(world, courseId), asked: 8, added: 8 };
    },
    void_practice_question: ({ courseId, questionId, reason }) => {
      const question =
        practiceOf(world, courseId).find((each) => each.id === questionId) ??
        refuse('That question is not in the practice bank.');
      Object.assign(question, { voided: true, void_reason: reason });
      changed(world);
      return practiceReply(world, courseId);
    },
    clear_practice_bank: ({ courseId }) => {
      practiceOf(world, courseId).splice(0);
      changed(world);
      return practiceReply(world, courseId);
    },
  } satisfies Area;
}
