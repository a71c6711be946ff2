/**
 * Keeps an element as tall as it has been, for as long as it stands: what goes from it leaves its
 * room, so that nothing below it moves, nor, where its pane is scrolled to the end, anything above.
 * For a form being filled, where a control would otherwise move under the pointer.
 */
export function keepHeight(element: HTMLElement): () => void {
  let tallest = 0;
  const watch = new ResizeObserver(() => {
    const { height } = element.getBoundingClientRect();
    if (height <= tallest) return;
    tallest = height;
    element.style.minHeight = `${height}px`;
  });
  watch.observe(element);
  return () => watch.disconnect();
}
