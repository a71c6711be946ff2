import { sveltekit } from '@sveltejs/kit/vite';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  plugins: [sveltekit()],
  build: {
    target: 'safari16',
    reportCompressedSize: false,
    // The diagram renderer and the PDF writer are large, and load only when first needed.
    chunkSizeWarningLimit: 2500,
  },
  test: {
    include: ['src/**/*.test.ts'],
    // A zone with daylight saving, so that no test passes only in UTC.
    env: { TZ: 'Europe/Berlin' },
  },
});
