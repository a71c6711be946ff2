import { describe, expect, it } from 'vitest';
import type { CourseDefinition } from '$lib/api/generated';
import { isOwnClass, ownClassHeading, ownClassVersion } from './own-class';

const published = { id: 'custom-rust', version: 'v3' } as CourseDefinition;

describe('own classes', () => {
  it('are told by their id', () => {
    expect(isOwnClass('custom-rust')).toBe(true);
    expect(isOwnClass('linux-bash')).toBe(false);
  });

  it('show a version only while the catalogue knows them', () => {
    expect(ownClassVersion('custom-rust', published)).toBe('v3');
    expect(ownClassVersion('custom-rust', undefined)).toBeNull();
    expect(ownClassVersion('linux-bash', { ...published, id: 'linux-bash' })).toBeNull();
    expect(ownClassHeading('v3')).toBe('YOUR OWN CLASS · VERSION 3');
    expect(ownClassHeading(null)).toBe('YOUR OWN CLASS');
  });
});
