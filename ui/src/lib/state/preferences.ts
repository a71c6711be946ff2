/** Web storage for what may be lost without harm: a refused read is null, a refused write nothing. */
function forgiving(storage: () => Storage) {
  function attempt<T>(use: (storage: Storage) => T): T | null {
    try {
      return use(storage());
    } catch {
      return null;
    }
  }
  return {
    get: (key: string) => attempt((items) => items.getItem(key)),
    set: (key: string, value: string) => void attempt((items) => items.setItem(key, value)),
    remove: (key: string) => void attempt((items) => items.removeItem(key)),
  };
}

export const localPreferences = forgiving(() => localStorage);
export const sessionPreferences = forgiving(() => sessionStorage);
