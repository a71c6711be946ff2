export { default as ListenPlayer } from './ListenPlayer.svelte';
export { default as ListeningSection } from './ListeningSection.svelte';
export { default as VoicesCard } from './VoicesCard.svelte';
