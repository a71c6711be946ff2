import { describe, expect, it } from 'vitest';
import { moveAside, openWhole, placeToast, type Box } from './toast-place';

const VIEW = { left: 0, top: 0, right: 640, bottom: 540 };
const WIDE = { width: 440, height: 46 };
const NARROW = { width: 340, height: 66 };
const SMALL = { width: 190, height: 38 };
const SIZES = { sizes: [WIDE, NARROW], small: SMALL };

const box = (left: number, top: number, right: number, bottom: number): Box => ({
  left,
  top,
  right,
  bottom,
});

/** The check's foot: its button on the left, 40 px above the window's foot, the draft above. */
const BUTTON = box(14, 462, 254, 500);
const DRAFT = box(14, 365, 626, 442);
/** Answers from side to side, each 40 px tall, 10 px apart, down to the window's foot. */
const ANSWERS = Array.from({ length: 11 }, (_, row) => box(14, row * 50, 626, row * 50 + 40));

describe('where a toast stands', () => {
  it.each([
    ['at the foot on the left, with nothing beneath', [], { left: 16, top: 478, size: WIDE }],
    ['beside a button at the foot', [box(14, 480, 150, 520)], { left: 158, top: 478, size: WIDE }],
    [
      'above a row of controls from side to side at the foot',
      [box(14, 470, 626, 520)],
      { left: 16, top: 416, size: WIDE },
    ],
    [
      'narrower beside the button, where no wide place is free',
      [DRAFT, BUTTON, box(14, 0, 626, 360)],
      { left: 262, top: 458, size: NARROW },
    ],
    [
      'small beside an open sheet, where no whole size leaves it free',
      [box(150, 20, 490, 520)],
      { left: 16, top: 486, size: SMALL, small: true },
    ],
    [
      'small beside the button, where the rest is a box to read',
      [box(14, 0, 626, 470), BUTTON],
      { left: 262, top: 486, size: SMALL, small: true },
    ],
    [
      'small where it covers the fewest, when nowhere is free',
      ANSWERS,
      { left: 16, top: 454, size: SMALL, small: true },
    ],
  ])('%s', (_, controls, placed) => {
    expect(placeToast(SIZES, VIEW, controls)).toEqual({ small: false, ...placed });
  });

  it('stays where it is until a control comes beneath it or the window leaves it out', () => {
    const current = { left: 16, top: 478, size: WIDE, small: false };
    const sizes = () => ({ sizes: [WIDE], small: SMALL });
    expect(moveAside(current, WIDE, VIEW, [DRAFT], sizes)).toBe(current);
    // Scrolled under it, the button moves it aside, and not back once the button has gone on.
    const aside = moveAside(current, WIDE, VIEW, [box(14, 480, 150, 520)], sizes);
    expect(aside).toEqual({ left: 158, top: 478, size: WIDE, small: false });
    expect(moveAside(aside, WIDE, VIEW, [], sizes)).toBe(aside);
    // A window made smaller brings it back inside.
    expect(moveAside(aside, WIDE, { ...VIEW, right: 500 }, [], sizes)).toEqual(current);
  });

  it('waits small until there is room, and opens whole where it waits', () => {
    const sheet = box(150, 20, 490, 520);
    const waiting = placeToast(SIZES, VIEW, [sheet]);
    expect(moveAside(waiting, SMALL, VIEW, [sheet], () => SIZES)).toEqual(waiting);
    // Opened by the learner, it grows from where it waits, over the sheet but inside the window.
    expect(openWhole(waiting, WIDE, VIEW)).toEqual({
      left: 16,
      top: 478,
      size: WIDE,
      small: false,
    });
    expect(openWhole({ ...waiting, left: 420 }, WIDE, VIEW)).toMatchObject({ left: 184 });
    // The sheet closed, it is shown whole at the foot.
    expect(moveAside(waiting, SMALL, VIEW, [], () => SIZES)).toEqual({
      left: 16,
      top: 478,
      size: WIDE,
      small: false,
    });
  });
});
