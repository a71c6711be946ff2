import { describe, expect, it } from 'vitest';
import { boxAt, placeToast } from './toast-place';

const view = { left: 0, top: 140, width: 1100, height: 620 };
const size = { width: 420, height: 44 };
const at = (place: Parameters<typeof boxAt>[0]) => boxAt(place, size, view);

describe('a toast', () => {
  it('stands at the foot on the left while nothing is beneath it', () => {
    expect(at('foot-left')).toEqual({ left: 16, top: 700, ...size });
    expect(placeToast(size, view, [])).toBe('foot-left');
    expect(placeToast(size, view, [{ left: 600, top: 160, width: 80, height: 30 }])).toBe(
      'foot-left',
    );
  });

  it('moves off a control or a refusal that it would cover', () => {
    const button = { left: 145, top: 671, width: 240, height: 38 };
    expect(placeToast(size, view, [button])).toBe('foot-right');
    const hatch = { left: 960, top: 710, width: 124, height: 34 };
    expect(placeToast(size, view, [button, hatch])).toBe('head-left');
  });

  it('covers the fewest where it must cover something, and the least of them', () => {
    const everywhere = [
      { left: 0, top: 150, width: 300, height: 30 },
      { left: 900, top: 150, width: 200, height: 30 },
      { left: 0, top: 700, width: 1100, height: 60 },
      { left: 20, top: 700, width: 40, height: 60 },
    ];
    expect(placeToast(size, view, everywhere)).toBe('head-right');
  });
});
