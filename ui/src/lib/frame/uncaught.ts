import { call } from '$lib/api';

/** The message, then the stack. WebKit leaves the message out of a stack; others begin with it. */
export function describeUncaught(event: Pick<ErrorEvent, 'error' | 'message'>): string {
  if (!(event.error instanceof Error) || !event.error.stack) return event.message;
  const { stack } = event.error;
  const heading = String(event.error);
  return stack.startsWith(heading) ? stack : `${heading}\n${stack}`;
}

/** Every failure goes to the back end's log. On screen the first stays, as it explains the rest. */
export function report(errorLine: { error: string }, description: string): void {
  const message = `Something broke in the desk: ${description}`;
  errorLine.error ||= message;
  call('report_frontend_error', { message }).catch(() => {});
}
