// Draws a video's Mermaid diagrams into SVG files, offline, in the headless shell of the video
// tools. Its one argument is the job file; its answer is one JSON line on standard output.
import { createRequire } from 'node:module';
import { readFile, rm, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const require = createRequire(import.meta.url);

function answer(value) {
  process.stdout.write(`${JSON.stringify(value)}\n`);
}

function natural(svg) {
  const box = /viewBox="\s*([-\d.]+)[\s,]+([-\d.]+)[\s,]+([-\d.]+)[\s,]+([-\d.]+)\s*"/.exec(svg);
  if (!box) return { width: 0, height: 0 };
  return { width: Number(box[3]), height: Number(box[4]) };
}

function page(job) {
  const faces = job.fonts
    .map(
      (font) =>
        `@font-face{font-family:"${font.family}";font-weight:${font.weight};font-style:normal;` +
        `font-display:block;src:url("${pathToFileURL(font.file).href}") format("woff2");}`,
    )
    .join('');
  return `<!doctype html><html><head><meta charset="utf-8"><style>${faces}
    body{margin:0;background:#1b1721;font-family:"Inter",sans-serif}</style></head>
    <body><div id="work"></div></body></html>`;
}

async function draw(job) {
  const puppeteer = require(job.puppeteer);
  const browser = await puppeteer.launch({
    executablePath: job.chrome,
    headless: 'shell',
    args: ['--no-sandbox', '--disable-gpu', '--allow-file-access-from-files'],
  });
  const blocked = [];
  try {
    const tab = await browser.newPage();
    await tab.setRequestInterception(true);
    tab.on('request', (request) => {
      const url = request.url();
      if (url.startsWith('file:') || url.startsWith('data:') || url.startsWith('about:')) {
        request.continue();
      } else {
        blocked.push(url);
        request.abort();
      }
    });
    // A page of its own folder, so that the fonts load as files of the same origin.
    const sheet = join(job.out, '.drawing.html');
    await writeFile(sheet, page(job));
    await tab.goto(pathToFileURL(sheet).href, { waitUntil: 'load' });
    await rm(sheet, { force: true });
    await tab.addScriptTag({ content: await readFile(job.mermaid, 'utf8') });
    await tab.evaluate(async () => {
      await document.fonts.load('22px Inter');
      await document.fonts.load('600 22px Inter');
      window.mermaid.initialize({
        startOnLoad: false,
        securityLevel: 'strict',
        theme: 'base',
        fontFamily: 'Inter',
        flowchart: { htmlLabels: false, useMaxWidth: false },
        sequence: { useMaxWidth: false },
        themeVariables: {
          fontFamily: 'Inter',
          fontSize: '22px',
          background: '#1b1721',
          primaryColor: '#252030',
          primaryTextColor: '#f3eee6',
          primaryBorderColor: '#ef9f27',
          secondaryColor: '#2a2236',
          tertiaryColor: '#1b1721',
          lineColor: '#a79fb0',
          textColor: '#f3eee6',
          mainBkg: '#252030',
          nodeBorder: '#ef9f27',
          clusterBkg: '#221c2b',
          clusterBorder: '#3a3346',
          edgeLabelBackground: '#1b1721',
          actorBkg: '#252030',
          actorBorder: '#ef9f27',
          actorTextColor: '#f3eee6',
          signalColor: '#a79fb0',
          signalTextColor: '#f3eee6',
          noteBkgColor: '#2a2236',
          noteTextColor: '#f3eee6',
        },
      });
    });
    const diagrams = [];
    for (const request of job.diagrams) {
      const drawn = await tab.evaluate(
        async (id, source) => {
          try {
            const { svg } = await window.mermaid.render(`m-${id}`, source);
            return { svg };
          } catch (error) {
            return { error: String((error && error.message) || error).split('\n')[0] };
          }
        },
        request.id,
        request.source,
      );
      if (drawn.error || !drawn.svg) {
        diagrams.push({ id: request.id, ok: false, width: 0, height: 0, error: drawn.error || 'mermaid drew nothing' });
        continue;
      }
      const size = natural(drawn.svg);
      await writeFile(join(job.out, `${request.id}.svg`), drawn.svg);
      diagrams.push({ id: request.id, ok: size.width > 0 && size.height > 0, ...size, error: null });
    }
    return { ok: true, blocked, diagrams };
  } finally {
    await browser.close();
  }
}

try {
  const job = JSON.parse(await readFile(process.argv[2], 'utf8'));
  answer(await draw(job));
} catch (error) {
  answer({ ok: false, error: String((error && error.message) || error).split('\n')[0] });
  process.exitCode = 1;
}
