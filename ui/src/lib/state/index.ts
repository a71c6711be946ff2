export { Action } from './action.svelte';
export { clock } from './clock';
export { reveal, scrollBehavior } from './motion';
export { localPreferences, sessionPreferences } from './preferences';
export { afterRestore, profileRestored, readsProfile } from './profile.svelte';
export { Reading } from './reading.svelte';
