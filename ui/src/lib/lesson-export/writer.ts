import type { TDocumentDefinitions } from 'pdfmake/interfaces';
import { fitToFonts, type Held } from './glyphs';

type PdfMake = typeof import('pdfmake/build/pdfmake');

const FONT_FILES = [
  'inter-regular.woff',
  'inter-bold.woff',
  'inter-italic.woff',
  'inter-bold-italic.woff',
  'jetbrains-mono-regular.woff',
  'jetbrains-mono-bold.woff',
  'fraunces-medium.woff',
  'fraunces-semibold.woff',
  'dejavu-sans-symbols.woff',
];

const FAMILIES = {
  Inter: {
    normal: 'inter-regular.woff',
    bold: 'inter-bold.woff',
    italics: 'inter-italic.woff',
    bolditalics: 'inter-bold-italic.woff',
  },
  Mono: {
    normal: 'jetbrains-mono-regular.woff',
    bold: 'jetbrains-mono-bold.woff',
    italics: 'jetbrains-mono-regular.woff',
    bolditalics: 'jetbrains-mono-bold.woff',
  },
  Display: {
    normal: 'fraunces-medium.woff',
    bold: 'fraunces-semibold.woff',
    italics: 'fraunces-medium.woff',
    bolditalics: 'fraunces-semibold.woff',
  },
  Symbols: {
    normal: 'dejavu-sans-symbols.woff',
    bold: 'dejavu-sans-symbols.woff',
    italics: 'dejavu-sans-symbols.woff',
    bolditalics: 'dejavu-sans-symbols.woff',
  },
};

const CHUNK_BYTES = 32_768;

function base64(bytes: Uint8Array): string {
  let binary = '';
  for (let start = 0; start < bytes.length; start += CHUNK_BYTES) {
    binary += String.fromCharCode(...bytes.subarray(start, start + CHUNK_BYTES));
  }
  return btoa(binary);
}

/** A font file of the interface's own assets. An unknown asset answers the start page instead. */
async function fontFile(name: string): Promise<string> {
  const response = await fetch(`/fonts/pdf/${name}`);
  const bytes = new Uint8Array(await response.arrayBuffer());
  const isFont = String.fromCharCode(...bytes.subarray(0, 4)) === 'wOFF';
  if (!response.ok || !isFont) {
    throw new Error(`The font ${name} could not be loaded (${response.status}).`);
  }
  return base64(bytes);
}

/** The characters each family holds in every one of its files. */
async function heldByFamily(): Promise<Held> {
  const response = await fetch('/fonts/pdf/coverage.json');
  if (!response.ok)
    throw new Error(`The fonts' coverage could not be loaded (${response.status}).`);
  const ranges = (await response.json()) as Record<string, [number, number][]>;
  const inFile = (name: string) => {
    const codes = new Set<number>();
    for (const [first, last] of ranges[name] ?? []) {
      for (let code = first; code <= last; code++) codes.add(code);
    }
    return codes;
  };
  return Object.fromEntries(
    Object.entries(FAMILIES).map(([family, files]) => {
      const [first, ...others] = Object.values(files).map(inFile);
      return [family, new Set([...first!].filter((code) => others.every((set) => set.has(code))))];
    }),
  );
}

interface Writer {
  pdfMake: PdfMake;
  held: Held;
}

async function load(): Promise<Writer> {
  const [writer, held, ...files] = await Promise.all([
    import('pdfmake/build/pdfmake'),
    heldByFamily(),
    ...FONT_FILES.map(fontFile),
  ]);
  const pdfMake = ((writer as { default?: PdfMake }).default ?? writer) as PdfMake;
  pdfMake.addVirtualFileSystem(
    Object.fromEntries(FONT_FILES.map((name, at) => [name, files[at]!])),
  );
  // Everything the document shows is in it: nothing is fetched from anywhere.
  pdfMake.setUrlAccessPolicy(() => false);
  pdfMake.setFonts(FAMILIES);
  return { pdfMake, held };
}

let writer: Promise<Writer> | null = null;

export interface Written {
  bytes: Uint8Array;
  /** The characters that no font of the PDF holds, drawn as a stand-in. */
  unheld: string[];
}

/** The PDF's bytes. The writer and its fonts load on first use; a failed load is tried again. */
export async function writePdf(definition: TDocumentDefinitions): Promise<Written> {
  const { pdfMake, held } = await (writer ??= load().catch((failure: unknown) => {
    writer = null;
    throw failure;
  }));
  const fitted = fitToFonts(definition, held);
  const buffer = await pdfMake.createPdf(fitted.definition).getBuffer();
  return { bytes: new Uint8Array(buffer), unheld: [...fitted.unheld] };
}
