import adapter from '@sveltejs/adapter-static';

/** @type {import('@sveltejs/kit').Config} */
export default {
  kit: {
    // Every window loads the one start page; the router then picks its screen from the path.
    adapter: adapter({ fallback: 'index.html' }),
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
