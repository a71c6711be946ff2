import type { Locator, Page } from '@playwright/test';
import {
  addStudyTime,
  arrangeClass,
  enrol,
  expect,
  finishSetup,
  openBuilderWithBrief,
  openClass,
  test,
  Tutor,
  type Desk,
} from './support';
import { draftOwnClass, openBuilderAt } from './support/own-class';

/** The two presses of a quick double click, 100 ms apart, where the control stood before the first. */
async function pressTwice(page: Page, control: Locator): Promise<void> {
  await control.scrollIntoViewIfNeeded();
  const box = (await control.boundingBox())!;
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.up();
  await page.waitForTimeout(100);
  // The second press of a double click, as the system counts it.
  await page.mouse.down({ clickCount: 2 });
  await page.mouse.up({ clickCount: 2 });
}

const enabled = async (desk: Desk, courseId: string) =>
  (await desk.call('get_app_state')).classroom_programs.find((each) => each.subject_id === courseId)
    ?.enabled;

interface Case {
  name: string;
  /** Brings the learner to the control and gives it. */
  arrange: (page: Page, desk: Desk) => Promise<Locator>;
  /** Holds what one press did; it must still hold once a second press would have landed. */
  once: (page: Page, desk: Desk) => Promise<void>;
}

/** Whether the keyboard has fallen to the page itself, where the next Tab starts from the top. */
const onPage = (page: Page) =>
  page.evaluate(() => !document.activeElement || document.activeElement === document.body);

async function openCheck(page: Page, desk: Desk): Promise<void> {
  await finishSetup(desk);
  await desk.open();
  await openClass(page, 'Linux Bash', 'Starting point');
  await page.getByRole('radio', { name: 'Help me find my level' }).check();
  await page.getByRole('button', { name: 'Start / resume check' }).click();
  await page.getByRole('button', { name: 'Start the check' }).click();
  await expect(page.getByRole('region', { name: 'placement-check · 1/12' })).toBeVisible();
}

async function placementResponses(desk: Desk) {
  const draftId = (await desk.call('get_enrollment_draft', { courseId: 'linux-bash' }))!.id;
  const { questions, responses } = (await desk.call('get_placement_check', { draftId }))!;
  return questions.flatMap(({ id }) => responses[id]?.status ?? []);
}

/** Every control whose press changes what it does, or moves the learner on. */
const CASES: Case[] = [
  {
    name: 'Activate class',
    arrange: async (page, desk) => {
      await finishSetup(desk);
      await enrol(desk, 'german');
      await addStudyTime(desk, 'german');
      await desk.open();
      return (await openClass(page, 'German')).getByRole('button', { name: 'Activate class' });
    },
    once: async (page, desk) => {
      await expect(page.getByRole('button', { name: 'Pause class' })).toBeVisible();
      expect(await enabled(desk, 'german')).toBe(true);
    },
  },
  {
    name: 'Pause class',
    arrange: async (page, desk) => {
      await arrangeClass(desk, 'german');
      await desk.open();
      return (await openClass(page, 'German')).getByRole('button', { name: 'Pause class' });
    },
    once: async (page, desk) => {
      await expect(page.getByRole('button', { name: 'Activate class' })).toBeVisible();
      expect(await enabled(desk, 'german')).toBe(false);
    },
  },
  {
    name: 'Skip / I don’t know',
    arrange: async (page, desk) => {
      await openCheck(page, desk);
      return page.getByRole('button', { name: "Skip / I don't know" });
    },
    once: async (page, desk) => {
      await expect(page.getByRole('region', { name: 'placement-check · 2/12' })).toBeVisible();
      const draftId = (await desk.call('get_enrollment_draft', { courseId: 'linux-bash' }))!.id;
      const { questions, responses } = (await desk.call('get_placement_check', { draftId }))!;
      const skipped = questions.filter(({ id }) => responses[id]?.status === 'skipped');
      expect(skipped.map(({ id }) => id)).toEqual([questions[0]!.id]);
    },
  },
  {
    name: 'Save & next',
    arrange: async (page, desk) => {
      await openCheck(page, desk);
      await page.getByRole('radio').first().check();
      return page.getByRole('button', { name: 'Save & next' });
    },
    once: async (page, desk) => {
      await expect(page.getByRole('region', { name: 'placement-check · 2/12' })).toBeVisible();
      const given = (await placementResponses(desk)).filter((status) => status !== 'draft');
      expect(given).toEqual(['answered']);
    },
  },
  {
    name: 'the builder’s Continue',
    arrange: async (page, desk) => {
      const builder = await openBuilderWithBrief(page, desk);
      return builder.getByRole('button', { name: 'Continue' });
    },
    once: async (page, desk) => {
      await expect(
        page.getByRole('heading', { name: 'Who writes the first draft?' }),
      ).toBeVisible();
      expect(await desk.call('list_custom_courses')).toHaveLength(1);
    },
  },
  {
    name: 'Read it back',
    arrange: async (page, desk) => {
      new Tutor(desk);
      await finishSetup(desk);
      await draftOwnClass(desk);
      await desk.open();
      const builder = await openBuilderAt(page, /Verify/);
      return builder.getByRole('button', { name: 'Read it back' });
    },
    once: async (page) => {
      await expect(page.getByRole('button', { name: 'Read it again' })).toBeVisible();
      await expect(page.getByText(/^\d+ findings · /)).toBeVisible();
      // A second read would carry the first one's findings over.
      await expect(page.getByText('earlier read')).toHaveCount(0);
    },
  },
  {
    name: 'the panel’s Pause',
    arrange: async (page, desk) => {
      await arrangeClass(desk, 'german');
      await desk.open('/tray');
      return page.getByRole('button', { name: 'Pause', exact: true });
    },
    once: async (page, desk) => {
      await expect(page.getByRole('button', { name: 'Resume' })).toBeVisible();
      expect((await desk.call('get_app_state')).schedule_paused).toBe(true);
    },
  },
  {
    name: 'Pause appointments',
    arrange: async (page, desk) => {
      await arrangeClass(desk, 'german');
      await desk.open();
      return page.getByRole('button', { name: 'Pause appointments' });
    },
    once: async (page, desk) => {
      await expect(page.getByRole('button', { name: 'Resume appointments' })).toBeVisible();
      expect((await desk.call('get_app_state')).schedule_paused).toBe(true);
    },
  },
  {
    name: 'Learn now',
    arrange: async (page, desk) => {
      new Tutor(desk).hold('lesson');
      await arrangeClass(desk, 'system-design');
      await desk.open();
      return (await openClass(page, 'System Design')).getByRole('button', { name: 'Learn now' });
    },
    once: async (page, desk) => {
      await expect(page.getByRole('region', { name: 'Lesson preparation' })).toBeVisible();
      await expect(page.getByRole('alertdialog')).toBeHidden();
      const { active_classroom_sessions } = await desk.call('get_app_state');
      expect(active_classroom_sessions.map(({ subject_id }) => subject_id)).toEqual([
        'system-design',
      ]);
    },
  },
];

for (const { name, arrange, once } of CASES) {
  test(`a double click on ${name} does what one click does`, async ({ page, desk }) => {
    const control = await arrange(page, desk);
    await pressTwice(page, control);
    await once(page, desk);
    // Long after the second press, nothing of it has landed, and the keyboard is on the screen.
    await page.waitForTimeout(1000);
    await once(page, desk);
    expect(await onPage(page), 'the keyboard on the page itself').toBe(false);
  });
}
