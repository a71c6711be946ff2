export { default as ChatDrawer } from './ChatDrawer.svelte';
