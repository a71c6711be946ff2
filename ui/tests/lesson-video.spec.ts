import {
  arrangeClass,
  expect,
  expectAccessible,
  openClass,
  test,
  Tutor,
  type Desk,
} from './support';

/** A lesson held and finished, whose video was made once. */
async function finishedLessonWithVideo(desk: Desk): Promise<string> {
  new Tutor(desk);
  await arrangeClass(desk, 'system-design');
  const { lesson } = await desk.call('start_classroom_session', { subjectId: 'system-design' });
  const database = desk.sandbox.openDatabase();
  database
    .prepare(
      `UPDATE study_sessions SET status = 'completed', finished_at = datetime() WHERE id = ?`,
    )
    .run(lesson.session_id);
  database
    .prepare(
      `INSERT INTO lesson_video
         (id, video_id, take_no, session_id, runner, tier, status, stage, project_dir, cap_usd,
          spent_usd, created_at, updated_at)
       VALUES ('take-1', 'video-1', 1, ?1, 'claude-cli', 'template', 'done', 'final',
               'video/' || ?1 || '/take-1', 5, 1.2,
               '2026-12-01T10:00:00Z', '2026-12-01T11:00:00Z')`,
    )
    .run(lesson.session_id);
  database.close();
  return lesson.session_id;
}

test('a finished lesson offers its video from the class record and watches it at its foot', async ({
  page,
  desk,
}) => {
  desk.flags.push('--debug-day');
  await finishedLessonWithVideo(desk);
  await desk.open();
  const view = await openClass(page, 'System Design', 'Lessons');
  const card = view.getByRole('listitem').first();
  await expect(card.getByRole('button', { name: /^video: finished: / })).toBeVisible();
  await expectAccessible(page);

  await card.getByRole('button', { name: /^Watch the video of / }).click();
  const dock = page.getByRole('region', { name: "Watch this lesson's video" });
  await expect(dock).toContainText('take 1');
  await expect(dock).toContainText("The video couldn't be read here.");
  await expect(dock.getByRole('button', { name: 'Play', exact: true })).toHaveAttribute(
    'aria-disabled',
    'true',
  );
  await expect(dock.getByRole('button', { name: 'open in system player' })).toBeEnabled();
  await expect(page.getByRole('button', { name: 'close video', pressed: true })).toBeVisible();
  await expect(page.getByRole('button', { name: 'video: finished' })).toBeVisible();
  await expectAccessible(page);

  await dock.getByRole('button', { name: 'close video' }).click();
  await expect(dock).toHaveCount(0);
  await expect(page.getByRole('button', { name: 'watch', exact: true })).toBeVisible();
});
