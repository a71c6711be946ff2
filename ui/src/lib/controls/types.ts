import type { Component } from 'svelte';

export type LampTone = 'ok' | 'warn' | 'err' | 'idle' | 'pending';

export type BadgeTone =
  'teal' | 'amber' | 'violet' | 'red' | 'muted' | 'ok' | 'warn' | 'bad' | 'live';

/** An icon of `@lucide/svelte/icons/…`. */
export type Icon = Component<{ size?: number }>;
