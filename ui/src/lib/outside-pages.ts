// The pages of other makers that the interface opens in the system browser.

export const AGENT_INSTALL_PAGES: Partial<Record<string, string>> = {
  claude: 'https://code.claude.com/docs/en/setup',
  codex: 'https://developers.openai.com/codex/cli',
  cursor: 'https://cursor.com/docs/cli/installation',
  gemini: 'https://geminicli.com/docs/get-started/installation/',
};

export const OLLAMA_DOWNLOAD_PAGE = 'https://ollama.com/download';

export const SEARCH_KEY_PAGES = {
  brave: 'https://api-dashboard.search.brave.com/app/keys',
  tavily: 'https://app.tavily.com/home',
};

/** The desk's own installers, for a machine that cannot update itself. */
export const DESK_DOWNLOAD_PAGE = 'https://vellacord-reva.example/download';
