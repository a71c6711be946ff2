import tells from '$seed/prose-tells.json';

interface Tell {
  pattern: string;
  hard: boolean;
}

const catalogue = tells as { soft_limit: number; tells: Tell[] };

const wordChar = /[\p{L}\p{N}']/u;
const sentenceEnd = /[.!?:;]/;
const skippedBack = /[\s\-*>#"(“‘']/u;

function isEmoji(point: number): boolean {
  return (
    (point >= 0x1f000 && point <= 0x1faff) ||
    (point >= 0x2600 && point <= 0x27bf) ||
    point === 0x2b50 ||
    point === 0x2b55 ||
    point === 0x231a ||
    point === 0x231b ||
    (point >= 0x23e9 && point <= 0x23fa)
  );
}

/** The text without fenced code blocks or inline code, pieces joined by line breaks. */
export function withoutCode(text: string): string {
  return text
    .split(/```[\s\S]*?```/)
    .flatMap((piece) => piece.split(/`[^`\n]*`/))
    .join('\n');
}

function atSentenceStart(text: string, at: number): boolean {
  let before = at - 1;
  while (before >= 0 && skippedBack.test(text.charAt(before))) before -= 1;
  return before < 0 || sentenceEnd.test(text.charAt(before));
}

function occurrences(text: string, phrase: string, sentenceOnly: boolean): number {
  let count = 0;
  for (let at = text.indexOf(phrase); at >= 0;) {
    const end = at + phrase.length;
    const whole =
      (at === 0 || !wordChar.test(text.charAt(at - 1))) &&
      (end >= text.length || !wordChar.test(text.charAt(end)));
    if (whole && (!sentenceOnly || atSentenceStart(text, at))) {
      count += 1;
      at = text.indexOf(phrase, end);
    } else {
      at = text.indexOf(phrase, at + 1);
    }
  }
  return count;
}

interface Finding {
  phrase: string;
  hard: boolean;
  count: number;
}

function written({ phrase, count }: Finding): string {
  return count > 1 ? `"${phrase}" (${count}x)` : `"${phrase}"`;
}

/** Null when the text reads as a person wrote it; else what gives it away. */
export function proseReport(text: string): string | null {
  const lowered = withoutCode(text).toLowerCase();
  const findings: Finding[] = [];
  for (const { pattern, hard } of catalogue.tells) {
    const sentenceOnly = pattern.startsWith('^');
    const phrase = sentenceOnly ? pattern.slice(1) : pattern;
    const count = occurrences(lowered, phrase, sentenceOnly);
    if (count > 0) findings.push({ phrase, hard, count });
  }
  const emoji = [...lowered].filter((character) => isEmoji(character.codePointAt(0) ?? 0)).length;
  if (emoji > 0) findings.push({ phrase: 'emoji', hard: true, count: emoji });

  const order = (one: Finding, other: Finding) =>
    Number(other.hard) - Number(one.hard) || other.count - one.count;
  const hard = findings.filter((finding) => finding.hard).sort(order);
  const soft = findings.filter((finding) => !finding.hard).sort(order);
  const softTotal = soft.reduce((sum, finding) => sum + finding.count, 0);
  if (hard.length === 0 && softTotal <= catalogue.soft_limit) return null;

  let report = hard.map(written).join(', ');
  if (softTotal > catalogue.soft_limit) {
    if (report) report += '; and ';
    report += `${softTotal} stock words where at most ${catalogue.soft_limit} pass: ${soft.map(written).join(', ')}`;
  }
  return report;
}
