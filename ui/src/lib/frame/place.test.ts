import { describe, expect, it } from 'vitest';
import { destinationIn, placeOf } from './place';

describe('the main window place', () => {
  it.each([
    ['idle', 'today', null, 'today'],
    ['dashboard', 'progress', null, 'progress'],
    ['idle', 'classes', null, 'classes'],
    ['idle', 'classes', 'new', ''],
    ['classroom', 'today', null, ''],
    ['language', 'today', null, ''],
    ['video', 'progress', null, ''],
    ['setup', 'today', null, ''],
    ['loading', 'today', null, null],
  ] as const)(
    '%s on %s with the builder at %s is named %j',
    (screen, destination, builder, place) => {
      expect(placeOf(screen, destination, builder)).toBe(place);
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
