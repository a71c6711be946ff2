export { Action } from './action.svelte';
export { clock } from './clock';
export { keepKeyboard } from './focus';
export { hold, holdWhile } from './hold';
export { reveal, scrollBehavior } from './motion';
export { holdPage, holdPageWhileOpen, pageHeld } from './page-held';
export { localPreferences, sessionPreferences } from './preferences';
export { afterRestore, profileRestored, readsProfile } from './profile.svelte';
export { Reading } from './reading.svelte';
