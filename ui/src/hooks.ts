import type { Reroute } from '@sveltejs/kit';

/** The main window opens the start page by its file name. */
export const reroute: Reroute = ({ url }) => (url.pathname === '/index.html' ? '/' : url.pathname);
