export { default as VideoToolsPanel } from './VideoToolsPanel.svelte';
