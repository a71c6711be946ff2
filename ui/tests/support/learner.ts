// The steps that bring a learner to where a test begins, taken through commands.
import type {
  EnrollmentConfiguration,
  UpsertClassroomSlotInput,
} from '../../src/lib/api/generated';
import type { Desk } from './desk';

export const ESCAPE_PHRASE = 'I would rather break my streak than finish this lesson today';

const EVERY_DAY = [1, 2, 3, 4, 5, 6, 7];

export async function finishSetup(desk: Desk): Promise<void> {
  await desk.call('complete_setup', { input: { escape_phrase: ESCAPE_PHRASE } });
}

/** Accepts the recommended path for the offered choices, with `choices` in place of some. */
export async function enrol(
  desk: Desk,
  courseId: string,
  choices: Partial<EnrollmentConfiguration> = {},
): Promise<void> {
  const { course, default_configuration } = await desk.call('get_enrollment_options', { courseId });
  const { id, revision } = await desk.call('save_enrollment_draft', {
    input: { course, configuration: { ...default_configuration, ...choices } },
  });
  const path = await desk.call('get_path_recommendation', {
    draftId: id,
    expectedRevision: revision,
  });
  await desk.call('accept_class_path', {
    input: { draft_id: id, expected_revision: revision, recommendation_id: path.id },
  });
}

/**
 * Books a study time, by default for every day. With "--debug-day" among `desk.flags` it is due at
 * once whatever the hour, and no lesson is prepared ahead.
 */
export async function addStudyTime(
  desk: Desk,
  courseId: string,
  choices: Partial<UpsertClassroomSlotInput> = {},
): Promise<void> {
  const usual = { subject_id: courseId, hour: 9, minute: 0, weekdays: EVERY_DAY, enabled: true };
  await desk.call('upsert_classroom_slot', { input: { ...usual, ...choices } });
}

/** Switches a class on or off, as its header does. */
async function switchClass(desk: Desk, courseId: string, enabled: boolean): Promise<void> {
  const { classroom_programs } = await desk.call('get_app_state');
  const program = classroom_programs.find((each) => each.subject_id === courseId);
  if (!program) throw new Error(`There is no class of ${courseId}.`);
  const { subject_id, agent, model, session_minutes } = program;
  await desk.call('configure_classroom_program', {
    input: { subject_id, agent, model, session_minutes, enabled },
  });
}

/** Switches on a class that has a study time. */
export const activate = (desk: Desk, courseId: string) => switchClass(desk, courseId, true);

/** Pauses a class: none of its study times rings. */
export const pause = (desk: Desk, courseId: string) => switchClass(desk, courseId, false);

/** A learner who is set up, and has an active class of the course with one study time. */
export async function arrangeClass(
  desk: Desk,
  courseId: string,
  choices: Partial<EnrollmentConfiguration> = {},
  studyTime: Partial<UpsertClassroomSlotInput> = {},
): Promise<void> {
  await finishSetup(desk);
  await enrol(desk, courseId, choices);
  await addStudyTime(desk, courseId, studyTime);
  await activate(desk, courseId);
}
