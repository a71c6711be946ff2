// Stand-ins for a take's files when the page serves no sample media.

const escape = (text: string) => text.replace(/[<>&"]/g, (mark) => `&#${mark.charCodeAt(0)};`);

/** A drawn picture of a frame: its title, chapter, number and words. */
export function pictureOfFrame(id: string, title = 'Sample lesson', words = ''): string {
  const number = Number(id.match(/\d+/)?.[0] ?? 1);
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" width="1280" height="720" viewBox="0 0 1280 720">` +
    `<rect width="1280" height="720" fill="#10141c"/>` +
    `<text x="80" y="120" fill="#8fa3c0" font-family="sans-serif" font-size="28">${escape(title)} · chapter ${Math.ceil(number / 3)}</text>` +
    `<text x="80" y="360" fill="#e8edf5" font-family="sans-serif" font-size="64">${escape(words || `Frame ${number}`)}</text>` +
    `<text x="1200" y="680" fill="#8fa3c0" font-family="monospace" font-size="24" text-anchor="end">${number}</text></svg>`;
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
}

/** A silent clip: 8 kHz, 8-bit, mono WAV data of the given length, at most 120 s. */
export function silentClip(seconds: number): string {
  const rate = 8000;
  const samples = Math.round(Math.min(120, Math.max(0, seconds)) * rate);
  const bytes = new Uint8Array(44 + samples);
  const view = new DataView(bytes.buffer);
  const text = (at: number, value: string) =>
    [...value].forEach((char, index) => view.setUint8(at + index, char.charCodeAt(0)));
  text(0, 'RIFF');
  view.setUint32(4, 36 + samples, true);
  text(8, 'WAVE');
  text(12, 'fmt ');
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true);
  view.setUint16(22, 1, true);
  view.setUint32(24, rate, true);
  view.setUint32(28, rate, true);
  view.setUint16(32, 1, true);
  view.setUint16(34, 8, true);
  text(36, 'data');
  view.setUint32(40, samples, true);
  bytes.fill(128, 44);
  let binary = '';
  for (let start = 0; start < bytes.length; start += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(start, start + 0x8000));
  }
  return `data:audio/wav;base64,${btoa(binary)}`;
}
