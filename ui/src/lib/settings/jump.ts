/** Scrolls a section of the tab to the top, then gives it the focus without scrolling again. */
export function jumpTo(id: string): void {
  const section = document.getElementById(id);
  if (!section) return;
  const still = matchMedia('(prefers-reduced-motion: reduce)').matches;
  section.scrollIntoView({ block: 'start', behavior: still ? 'auto' : 'smooth' });
  section.focus({ preventScroll: true });
}
