// A class of the learner's own, published through the commands the class builder uses.
import type { Locator, Page } from '@playwright/test';
import type { CourseDraft, DraftTopic } from '../../src/lib/api/generated';
import type { Desk } from './desk';
import { goTo } from './classes';

const HOST = '127.0.0.1';

function topic(slug: string, phase: string, core: boolean, prereqs: string[] = []): DraftTopic {
  return {
    slug,
    title: `Working with ${slug}`,
    category: 'language',
    prereqs,
    curriculum: {
      phase,
      core,
      learner_outcome: `Explain how ${slug} shapes a program and show it in code`,
      mechanisms: [`the ${slug} rules`, 'what the compiler checks'],
      production_scenario: `A service in production fails because ${slug} was misunderstood by a colleague`,
      misconceptions: [`${slug} costs time when the program runs`],
      evidence: 'the learner predicts the compiler output correctly',
      artifact: 'a small crate that grows with each topic',
      // Nothing listens there, so the check of every source fails at once.
      primary_sources: [`http://${HOST}:9/book/${slug}`, `http://${HOST}:9/reference/${slug}`],
      related_concepts: [],
    },
  };
}

function rustDraft(id: string): CourseDraft {
  return {
    id,
    label: 'Rust',
    native_label: '',
    short_code: 'RS',
    title: 'Rust from the ground up',
    summary: 'A course on writing safe systems programs in Rust.',
    context:
      'Teach through small programs that the learner compiles and runs, naming the rule the compiler applies before any tool is shown.',
    outcome:
      'Write, test and ship a small command-line program in Rust that reads files and handles its errors without panicking.',
    environment: 'cargo on Linux',
    source_hosts: [HOST],
    entry_points: [],
    topics: [
      topic('ownership', 'foundations', true),
      topic('borrowing', 'foundations', false, ['ownership']),
      topic('lifetimes', 'mechanisms', true, ['borrowing']),
      topic('traits', 'production', true, ['lifetimes']),
      topic('async-io', 'synthesis', true, ['traits']),
      topic('macros', 'elective', false, ['traits']),
    ],
  };
}

/** Needs the scripted tutor, which reads the draft back. Answers the class id. */
export async function publishOwnClass(desk: Desk): Promise<string> {
  const id = await readyOwnClass(desk);
  await desk.call('publish_custom_course', { id });
  return id;
}

/** The class "Rust" written but not yet read back. Answers the class id. */
export async function draftOwnClass(desk: Desk): Promise<string> {
  const brief = {
    title: 'Rust',
    outcome: 'write safe command-line programs in Rust',
    background: '',
    trusted_hosts: [HOST],
    agent: '',
    model: '',
    custom_agent_bin: '',
  };
  const { id } = await desk.call('create_custom_course', { brief, origin: 'manual' });
  await desk.call('save_custom_course_draft', { id, draft: rustDraft(id) });
  return id;
}

/** A draft that nothing keeps from its publication. Needs the scripted tutor too. */
export async function readyOwnClass(desk: Desk): Promise<string> {
  const id = await draftOwnClass(desk);
  const { review } = await desk.call('review_custom_course', { id });
  for (const index of review.keys()) {
    await desk.call('resolve_custom_course_finding', {
      id,
      index,
      status: 'dismissed',
      note: 'seen',
    });
  }
  const { sources } = await desk.call('verify_custom_course_sources', { id });
  for (const { url } of sources) {
    await desk.call('accept_custom_course_source', { id, url, accepted: true });
  }
  await desk.call('mark_custom_course_read', { id, read: true });
  return id;
}

/** Opens the learner's draft of Rust in the class builder, at the step that `step` names. */
export async function openBuilderAt(page: Page, step: RegExp): Promise<Locator> {
  await goTo(page, 'Classes');
  await page.getByRole('button', { name: /^Rust/ }).click();
  const builder = page.getByRole('region', { name: 'Class builder' });
  await builder
    .getByRole('list', { name: 'Builder steps' })
    .getByRole('button', { name: step })
    .click();
  return builder;
}
