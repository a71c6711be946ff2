import { defineConfig } from '@playwright/test';

export default defineConfig({
  testDir: 'tests',
  fullyParallel: true,
  forbidOnly: Boolean(process.env.CI),
  reporter: 'list',
  // Generous, so that a loaded machine fails nothing; a passing test waits for neither.
  timeout: 120_000,
  expect: { timeout: 30_000 },
  use: {
    launchOptions: { executablePath: process.env.VELLACORD_CHROMIUM ?? '/usr/bin/chromium' },
    viewport: { width: 1100, height: 760 },
    locale: 'en-GB',
    // The page and the back end must agree on the study day.
    timezoneId: 'UTC',
    contextOptions: { reducedMotion: 'reduce' },
    screenshot: 'only-on-failure',
  },
});
