import { sveltekit } from '@sveltejs/kit/vite';
import type { Plugin } from 'vite';
import { defineConfig } from 'vitest/config';

/** The icons of the icon package are drawn by the interface's own lean component. */
function leanIcons(): Plugin {
  const icon = /@lucide\/svelte\/dist\/icons\/[^/]+\.svelte$/;
  const packageComponent = "import Icon from '../Icon.svelte';";
  return {
    name: 'lean-icons',
    enforce: 'pre',
    transform(code, id) {
      if (!icon.test(id)) return;
      if (!code.includes(packageComponent)) this.error(`${id} no longer draws with ../Icon.svelte`);
      return code.replace(packageComponent, "import Icon from '$lib/controls/LeanIcon.svelte';");
    },
  };
}

export default defineConfig({
  plugins: [leanIcons(), sveltekit()],
  // The interface reads the catalogue of machine-prose tells from the desk's seed folder.
  server: { fs: { allow: ['../seed'] } },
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
