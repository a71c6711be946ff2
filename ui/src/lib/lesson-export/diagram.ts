import type { Mermaid } from 'mermaid';

const PRINT_FONT = 'Helvetica, Arial, sans-serif';
const PRINT_THEME =
  '%%{init: {"theme": "neutral", "fontFamily": "Helvetica, Arial, sans-serif", "htmlLabels": false, ' +
  '"flowchart": {"htmlLabels": false}, "sequence": {"useMaxWidth": false}}}%%';

let renderer: Promise<Mermaid> | null = null;

function loadRenderer(): Promise<Mermaid> {
  return import('mermaid').then(({ default: mermaid }) => {
    mermaid.initialize({
      startOnLoad: false,
      securityLevel: 'strict',
      fontFamily: getComputedStyle(document.body).fontFamily,
    });
    return mermaid;
  });
}

export interface DrawnDiagram {
  dataUrl: string;
  width: number;
  height: number;
}

/** The diagram as a PNG at twice its size, or null when any step fails. */
export async function diagramImage(source: string): Promise<DrawnDiagram | null> {
  try {
    const mermaid = await (renderer ??= loadRenderer().catch((failure) => {
      renderer = null;
      throw failure;
    }));
    const id = `pdf-mmd-${Math.random().toString(36).slice(2)}`;
    const { svg } = await mermaid.render(id, `${PRINT_THEME}\n${source}`);
    const drawing = new DOMParser().parseFromString(svg, 'image/svg+xml').documentElement;
    const size = sizeOf(drawing);
    if (!size) return null;
    drawing.setAttribute('width', String(size.width));
    drawing.setAttribute('height', String(size.height));
    const text = new XMLSerializer()
      .serializeToString(drawing)
      .replaceAll(/font-family:\s*inherit/g, `font-family: ${PRINT_FONT}`)
      .replaceAll('font-family="inherit"', `font-family="${PRINT_FONT}"`);
    const image = await loaded(`data:image/svg+xml;charset=utf-8,${encodeURIComponent(text)}`);
    const canvas = document.createElement('canvas');
    canvas.width = size.width * 2;
    canvas.height = size.height * 2;
    const context = canvas.getContext('2d');
    if (!context) return null;
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, canvas.width, canvas.height);
    context.drawImage(image, 0, 0, canvas.width, canvas.height);
    return { dataUrl: canvas.toDataURL('image/png'), ...size };
  } catch {
    return null;
  }
}

function sizeOf(drawing: Element): { width: number; height: number } | null {
  const box = drawing
    .getAttribute('viewBox')
    ?.split(/[\s,]+/)
    .map(Number);
  if (box && box.length === 4 && box[2]! > 0 && box[3]! > 0)
    return { width: box[2]!, height: box[3]! };
  const width = parseFloat(drawing.getAttribute('width') ?? '');
  const height = parseFloat(drawing.getAttribute('height') ?? '');
  return width > 0 && height > 0 ? { width, height } : null;
}

function loaded(source: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error('the drawing did not load'));
    image.src = source;
  });
}
