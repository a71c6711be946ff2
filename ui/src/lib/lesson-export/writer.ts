import type { TDocumentDefinitions } from 'pdfmake/interfaces';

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

async function load(): Promise<PdfMake> {
  const [writer, ...files] = await Promise.all([
    import('pdfmake/build/pdfmake'),
    ...FONT_FILES.map(fontFile),
  ]);
  const pdfMake = ((writer as { default?: PdfMake }).default ?? writer) as PdfMake;
  pdfMake.addVirtualFileSystem(
    Object.fromEntries(FONT_FILES.map((name, at) => [name, files[at]!])),
  );
  // Everything the document shows is in it: nothing is fetched from anywhere.
  pdfMake.setUrlAccessPolicy(() => false);
  pdfMake.setFonts(FAMILIES);
  return pdfMake;
}

let writer: Promise<PdfMake> | null = null;

/** The PDF's bytes. The writer and its fonts load on first use; a failed load is tried again. */
export async function writePdf(definition: TDocumentDefinitions): Promise<Uint8Array> {
  const pdfMake = await (writer ??= load().catch((failure: unknown) => {
    writer = null;
    throw failure;
  }));
  const buffer = await pdfMake.createPdf(definition).getBuffer();
  return new Uint8Array(buffer);
}
