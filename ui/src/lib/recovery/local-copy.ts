export type DeviceStorage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

/** Local storage, or null when the web view refuses it. */
export function deviceStorage(): DeviceStorage | null {
  try {
    return localStorage;
  } catch {
    return null;
  }
}

/** One JSON record on the device. */
export class LocalCopy {
  constructor(
    private readonly storage: DeviceStorage | null,
    private readonly key: string,
  ) {}

  /** The record's text, or null without one. Throws when the storage refuses. */
  read(): string | null {
    return this.storage?.getItem(this.key) ?? null;
  }

  write(record: object): 'stored' | 'unavailable' | 'refused' {
    if (!this.storage) return 'unavailable';
    try {
      this.storage.setItem(this.key, JSON.stringify(record));
      return 'stored';
    } catch {
      return 'refused';
    }
  }

  remove(): void {
    try {
      this.storage?.removeItem(this.key);
    } catch {
      // A copy left behind equals what was saved, and the next load drops it.
    }
  }
}
