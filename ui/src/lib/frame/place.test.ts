import { describe, expect, it } from 'vitest';
import { destinationIn, placeOf } from './place';

describe('the main window place', () => {
  it.each([
    ['idle', 'today', null, false, 'today'],
    ['dashboard', 'progress', null, false, 'progress'],
    ['idle', 'classes', null, false, 'classes'],
    ['idle', 'classes', 'new', false, ''],
    ['classroom', 'today', null, false, ''],
    ['language', 'today', null, false, ''],
    ['video', 'progress', null, false, ''],
    ['setup', 'today', null, false, ''],
    ['loading', 'today', null, false, null],
    ['idle', 'settings', null, true, ''],
    ['dashboard', 'progress', null, true, ''],
    ['loading', 'today', null, true, null],
  ] as const)(
    '%s on %s with the builder at %s, holding work: %s, is named %j',
    (screen, destination, builder, held, place) => {
      expect(placeOf(screen, destination, builder, held)).toBe(place);
    },
  );

  it('opens a page made anew on the screen its address names, and on no other', () => {
    expect(destinationIn('#logs')).toBe('logs');
    expect(destinationIn('#settings')).toBe('settings');
    expect(destinationIn('')).toBeNull();
    expect(destinationIn('#classroom')).toBeNull();
    expect(destinationIn('#today#x')).toBeNull();
  });
});
