import adapter from '@sveltejs/adapter-static';

// `vite build --mode preview` builds the browser preview, beside the desk's own build.
const mode = process.argv.includes('--mode')
  ? process.argv[process.argv.indexOf('--mode') + 1]
  : '';
const out = mode === 'preview' ? 'build-preview' : 'build';

/** @type {import('@sveltejs/kit').Config} */
export default {
  kit: {
    // Every window loads the one start page; the router then picks its screen from the path.
    adapter: adapter({ pages: out, assets: out, fallback: 'index.html' }),
    paths: { relative: false },
    // The desk's own teaching content, such as the catalogue of machine-prose tells.
    alias: { $seed: '../seed' },
    typescript: {
      config(config) {
        config.include.push('../scripts/**/*.ts', '../playwright.config.ts');
      },
    },
  },
};
