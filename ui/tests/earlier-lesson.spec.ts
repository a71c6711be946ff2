import { arrangeClass, expect, expectAccessible, test, Tutor, type Desk } from './support';
import { button, choose, resumeLesson } from './support/lesson';

/** Leaves an open lesson in the tables of earlier builds, as a restored archive could. */
async function keepEarlierLesson(desk: Desk) {
  const { concepts } = await desk.call('get_curriculum_map', { focus: 'system-design' });
  const lesson = {
    concept_id: concepts[0]!.id,
    concept_title: 'CAP',
    category: 'fundamentals',
    title: 'A kept lesson',
    markdown: '## Core mechanics\n\nOne side must wait.',
    resources: [
      { title: 'A real page', url: 'https://www.example.org/cap', type: 'docs', why: '' },
      { title: 'A trap', url: 'javascript:window.ran = true', type: 'docs', why: '' },
    ],
    review_notes: ['The second claim has no source.'],
    questions: [
      {
        id: 1,
        prompt: 'Who waits?',
        choices: ['Nobody', 'One side'],
        correct_index: 1,
        learning_objective: '',
      },
    ],
    exercise: JSON.parse(Tutor.usual('metadata.json')).exercise,
    source: 'codex',
  };
  const database = desk.sandbox.openDatabase();
  database
    .prepare(
      `INSERT INTO classroom_sessions
         (subject_id, session_date, title, payload_json, agent_used, prompt_version, started_at)
       VALUES ('system-design', date(), ?, ?, 'codex', 'v0', datetime())`,
    )
    .run(lesson.title, JSON.stringify(lesson));
  database.close();
}

test('a lesson of an earlier build is finished, and then practised from Progress', async ({
  page,
  desk,
}) => {
  desk.flags.push('--debug-day');
  await arrangeClass(desk, 'system-design');
  await keepEarlierLesson(desk);
  await desk.open();
  await resumeLesson(page);

  const sources = page.getByRole('region', { name: 'Sources' });
  await expect(sources.getByRole('link')).toHaveText(['A real page']);
  await expect(sources).toContainText('A trap unverified source');
  await expect(page.getByLabel("Editor's notes on this lesson")).toContainText('one more change');

  const draft = page.getByRole('textbox', { name: 'exercise draft' });
  await draft.fill('Begun in the lesson.');
  await choose(page, [1]);
  await expect(page.getByText('answers kept until you submit')).toBeVisible();
  await button(page, 'check and record evidence').click();
  await expect(page.getByText('100% · evidence recorded')).toBeVisible();
  await button(page, 'return to classroom').first().click();

  await page.getByRole('navigation').getByRole('button', { name: 'Progress' }).click();
  await page.getByRole('button', { name: /A kept lesson/ }).click();
  await page.getByRole('tab', { name: 'Practice' }).click();
  await expect(draft).toHaveValue('Begun in the lesson.');
  await draft.fill('Finished later.');
  await expect(page.getByText('saved', { exact: true })).toBeVisible();
  await expectAccessible(page);
});
