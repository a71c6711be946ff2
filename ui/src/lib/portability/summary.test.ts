import { describe, expect, it } from 'vitest';
import { leftOutSentence, megabytes, mediumDateTime, summarySentence } from './summary';

const summary = {
  exported_at: 'not a time',
  app_version: '0.3.0',
  database_version: 18,
  tables: 40,
  rows: 12345,
  classes: 1,
  lessons: 1,
  schedules: 1,
};

describe('the archive summary', () => {
  it('counts each kind in the singular when there is one', () => {
    expect(summarySentence(summary)).toBe(
      '1 class, 1 lesson, 1 study time; 12,345 rows in 40 tables, written by 0.3.0 on not a time.',
    );
    expect(summarySentence({ ...summary, classes: 2, lessons: 0, schedules: 3 })).toMatch(
      /^2 classes, 0 lessons, 3 study times;/,
    );
  });

  it('writes a readable instant in the local way and leaves any other text alone', () => {
    expect(mediumDateTime('2026-03-01T09:00:00Z')).not.toBe('2026-03-01T09:00:00Z');
    expect(mediumDateTime('soon')).toBe('soon');
    expect(megabytes(1_572_864)).toBe('1.5 MB');
  });
});

describe('what an import left out', () => {
  it('names each setting it kept of this desk, and nothing when it kept none', () => {
    expect(leftOutSentence([])).toBeNull();
    expect(leftOutSentence(['the Codex path'])).toMatch(/^Left out: the Codex path\. Each steers/);
    expect(
      leftOutSentence([
        'the custom runner command',
        'the Codex path',
        'the custom command of “Rust”',
      ]),
    ).toMatch(
      /^Left out: the custom runner command, the Codex path and the custom command of “Rust”\./,
    );
  });
});

describe('the progress of a download', () => {
  it('shows a share only of a known total', async () => {
    const { installLine, progressPercent } = await import('./progress');
    expect(progressPercent({ downloaded: 5_242_880, total: 10_485_760 })).toBe(50);
    expect(progressPercent({ downloaded: 11, total: 10 })).toBe(100);
    expect(progressPercent({ downloaded: 5, total: null })).toBeNull();
    expect(installLine(null, false, true)).toBe('connecting…');
    expect(installLine({ downloaded: 1_048_576, total: null }, false, true)).toBe('1.0 MB');
    expect(installLine({ downloaded: 1_048_576, total: 2_097_152 }, false, false)).toBe(
      '1.0 MB of 2.0 MB',
    );
    expect(installLine(null, true, true)).toBe(
      'installing: the package manager may ask for your password',
    );
    expect(installLine(null, true, false)).toBe('installing…');
  });
});
