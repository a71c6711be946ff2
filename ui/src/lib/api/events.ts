/**
 * The events that screens listen to, each with its payload, as the back end's table lists them.
 * Most are only news that something changed: the listener reads the state again.
 */
export type { Events } from './generated';
