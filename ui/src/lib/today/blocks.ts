const BREAK_SECONDS = 5 * 60;

export function blockSpan(minutes: number): string {
  return minutes < 60 ? `${minutes} min` : `${Math.floor(minutes / 60)} h ${minutes % 60} min`;
}

export function breakSecondsLeft(beganAt: number, now: number): number {
  const taken = Math.floor(Math.max(0, now - beganAt) / 1000);
  return Math.max(0, BREAK_SECONDS - taken);
}
