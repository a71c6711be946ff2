const PAGE = 'M15 11h12l6 6v20H15zM27 11v6h6';
const WINDOW = 'M10 13h28v22H10zM10 19h28';
const BUBBLES = 'M9 12h21v15H18l-5 4v-4H9zM34 20h5v14h-3v4l-5-4H21v-3';

const DRAWINGS = new Map([
  ['system-design', 'M19 11h10v8H19zM10 29h10v8H10zM28 29h10v8H28zM24 19v5M15 29v-5h18v5'],
  ['javascript', `${WINDOW}M20 23.5 16.5 27l3.5 3.5M28 23.5l3.5 3.5-3.5 3.5`],
  ['typescript', 'M24 10l11 4v9c0 7-4.5 12-11 15-6.5-3-11-8-11-15v-9zM19 24l3.5 3.5L29 20'],
  ['frontend-architecture', 'M11 12h26v24H11zM11 18h26M19 18v18M19 27h18M28 27v9'],
  ['developer-tooling', 'M7 20h7v8H7zM34 20h7v8h-7zM24 18l6 6-6 6-6-6zM14 24h4M30 24h4'],
  ['linux-bash', `${WINDOW}M15 24l4 3-4 3M23 30h7`],
  ['bash-scripting', `${PAGE}M19 23l3 2.5-3 2.5M24 28h5M19 33h7`],
  ['german', `${BUBBLES}M14 17h11M14 22h7`],
]);

const OWN_CLASS = 'M31 18v-7H13v26h8M17 17h9M17 22h6M25 37l1-5 9-9 4 4-9 9zM33 25l4 4';
const OTHER_LANGUAGE = `${BUBBLES}M19.5 16v7M17 16h5M17 23h5`;

/** The path of a course's line drawing, in a square of 48 units. */
export function courseDrawing(courseId: string): string {
  return DRAWINGS.get(courseId) ?? (courseId.startsWith('custom-') ? OWN_CLASS : OTHER_LANGUAGE);
}
