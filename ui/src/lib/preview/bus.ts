/** The page's own events, in place of the desk's: a listener list per event name. */
export class EventBus {
  private readonly listeners = new Map<string, Set<(payload: unknown) => void>>();

  listen(event: string, handler: (payload: unknown) => void): Promise<() => void> {
    let set = this.listeners.get(event);
    if (!set) this.listeners.set(event, (set = new Set()));
    const own = (payload: unknown) => handler(payload);
    set.add(own);
    return Promise.resolve(() => void set.delete(own));
  }

  emit(event: string, payload: unknown = null): void {
    for (const handler of [...(this.listeners.get(event) ?? [])]) handler(payload);
  }
}
