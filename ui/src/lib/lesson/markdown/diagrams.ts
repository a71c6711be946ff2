import { diagramDescription } from '$lib/lesson/vocabulary';
import type { Mermaid } from 'mermaid';
import { element } from './element';
import { sanitiseDrawing } from './sanitise';

let renderer: Promise<Mermaid> | null = null;

async function loadRenderer(): Promise<Mermaid> {
  // The renderer measures labels on a canvas, so it needs the inherited font by name, and loaded.
  const { fontFamily } = getComputedStyle(document.body);
  const [{ default: mermaid }] = await Promise.all([import('mermaid'), document.fonts.ready]);
  mermaid.initialize({
    startOnLoad: false,
    securityLevel: 'strict',
    theme: 'dark',
    fontFamily,
  });
  return mermaid;
}

/** Draws the diagram placeholders under `root` in order. The renderer loads on first need. */
export async function drawDiagrams(root: ParentNode): Promise<void> {
  const blocks = root.querySelectorAll<HTMLElement>('.mermaid-block:not([data-drawn])');
  if (blocks.length === 0) return;
  const mermaid = await (renderer ??= loadRenderer()).catch(() => (renderer = null));
  for (const block of blocks) {
    if (!block.isConnected) return;
    block.dataset.drawn = '';
    if (mermaid) await draw(block, mermaid);
    else showSource(block, 'diagram renderer unavailable');
    block.removeAttribute('aria-busy');
  }
}

async function draw(block: HTMLElement, mermaid: Mermaid): Promise<void> {
  try {
    const id = `mmd-${Math.random().toString(36).slice(2)}`;
    const source = sourceOf(block);
    const { svg } = await mermaid.render(id, source);
    // The drawing says nothing to a screen reader, so the diagram is described in words.
    const description = element('p', '', diagramDescription(source));
    description.id = `${id}-source`;
    description.hidden = true;
    block.replaceChildren(sanitiseDrawing(svg), description);
    block.querySelector('svg')?.setAttribute('aria-hidden', 'true');
    block.setAttribute('aria-label', 'diagram');
    block.setAttribute('aria-describedby', description.id);
  } catch {
    showSource(block, 'diagram could not be rendered; showing source');
  }
}

/** No longer a picture: a figure whose words and source a screen reader reads, as they show. */
function showSource(block: HTMLElement, message: string): void {
  const source = element('pre', '', sourceOf(block));
  source.tabIndex = 0;
  block.replaceChildren(element('p', '', message), source);
  block.setAttribute('role', 'figure');
  block.setAttribute('aria-label', message);
}

function sourceOf(block: HTMLElement): string {
  const encoded = block.dataset.mermaid ?? '';
  try {
    return decodeURIComponent(encoded);
  } catch {
    return encoded;
  }
}
