import type { Attachment } from 'svelte/attachments';

/**
 * A text area whose height follows its text between `least` and `most` lines, scrolling only
 * beyond that. The web view has no CSS for it, so the height is set from the text's own.
 */
export function autogrow(least: number, most: number): Attachment<HTMLTextAreaElement> {
  return (area) => {
    const fit = () => {
      const style = getComputedStyle(area);
      const line = parseFloat(style.lineHeight) || 20;
      const frame =
        parseFloat(style.paddingTop) +
        parseFloat(style.paddingBottom) +
        parseFloat(style.borderTopWidth) +
        parseFloat(style.borderBottomWidth);
      area.style.height = 'auto';
      const lines = Math.min(most, Math.max(least, Math.ceil((area.scrollHeight - frame) / line)));
      area.style.height = `${lines * line + frame}px`;
      area.style.overflowY = area.scrollHeight - frame > most * line ? 'auto' : 'hidden';
    };
    fit();
    area.addEventListener('input', fit);
    return () => area.removeEventListener('input', fit);
  };
}
