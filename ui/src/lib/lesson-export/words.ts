// The PDF writer wraps a line only between words, and cuts a word only where it is one run: a
// word made of runs side by side, such as `<b>x</b>` written many times, would run off the page.
import type { Content } from 'pdfmake/interfaces';

/** A word longer than this, in runs of several styles, may break at any of its characters. */
const LONGEST_UNBROKEN = 30;

type Run = { text: string } & Record<string, unknown>;

const asRun = (run: Content): Run | null => {
  if (typeof run === 'string') return { text: run };
  const record = run as unknown as Record<string, unknown>;
  return record && typeof record === 'object' && typeof record.text === 'string'
    ? (record as Run)
    : null;
};

/** A run's style: all that it says but its text. */
const styleOf = ({ text, ...style }: Run) => (void text, JSON.stringify(style));

/** Runs side by side with one style, as one run. */
function joined(runs: readonly Content[]): Content[] {
  const out: Content[] = [];
  for (const each of runs) {
    const run = asRun(each);
    const last = out.length > 0 ? asRun(out.at(-1)!) : null;
    if (run && last && styleOf(run) === styleOf(last)) {
      out[out.length - 1] = { ...last, text: last.text + run.text } as Content;
    } else out.push(run ? ({ ...run } as Content) : each);
  }
  return out;
}

/** Whether a word goes on from the end of one text into the next. */
const goesOn = (before: string, after: string) => /\S$/u.test(before) && /^\S/u.test(after);

/** Lets each long word of several runs break at any of its characters. */
function breakLongWords(runs: Content[]): Content[] {
  let start = 0;
  for (let at = 1; at <= runs.length; at++) {
    const before = asRun(runs[at - 1]!);
    const after = at < runs.length ? asRun(runs[at]!) : null;
    if (before && after && goesOn(before.text, after.text)) continue;
    const word = runs.slice(start, at).map(asRun);
    const length = word.reduce((sum, run) => sum + [...(run?.text ?? '')].length, 0);
    if (word.length > 1 && word.every(Boolean) && length > LONGEST_UNBROKEN) {
      for (let index = start; index < at; index++) {
        runs[index] = { ...asRun(runs[index]!)!, wordBreak: 'break-all' } as Content;
      }
    }
    start = at;
  }
  return runs;
}

/** The document with every line of runs laid out so that each word wraps within its column. */
export function wrappable(node: Content): Content {
  if (Array.isArray(node)) return node.map((child: Content) => wrappable(child));
  if (!node || typeof node !== 'object') return node;
  const record = { ...(node as unknown as Record<string, unknown>) };
  if (Array.isArray(record.text)) record.text = breakLongWords(joined(record.text as Content[]));
  for (const key of ['stack', 'columns', 'ul', 'ol'] as const) {
    if (Array.isArray(record[key])) record[key] = wrappable(record[key] as Content[]);
  }
  const table = record.table as { body?: Content[][] } | undefined;
  if (table?.body) {
    record.table = { ...table, body: table.body.map((row) => row.map((cell) => wrappable(cell))) };
  }
  return record as unknown as Content;
}
