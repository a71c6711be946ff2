import type { BrowserContext, Page } from '@playwright/test';
import type { Args, Command, Reply } from '../../src/lib/api/client';
import { ORIGIN } from './assets';
import { BackEnd, type Answer, type Request } from './back-end';
import { installBridge } from './page-bridge';
import { Sandbox } from './sandbox';

/** The real back end in a sandbox, joined to the pages of one browser context. */
export class Desk {
  readonly sandbox = new Sandbox();
  /** The command line. Like `sandbox.env`, it may be changed before the first call or a restart. */
  readonly flags: string[] = [];
  /** What the back end wrote to standard error, over all its runs. */
  log = '';
  /** The commands that the pages' calls of are refused here, as a failing desk would, and why. */
  readonly #refused = new Map<string, string>();
  /** The commands whose calls from the pages wait, as on a slow machine, until let through. */
  readonly #held = new Map<string, Promise<void>>();
  /** The commands whose calls the desk runs at once, but whose answers wait until let through. */
  readonly #answersHeld = new Map<string, Promise<void>>();
  #backEnd: Promise<BackEnd> | null = null;
  #eventsDelivered: Promise<unknown> = Promise.resolve();

  constructor(
    private readonly context: BrowserContext,
    private readonly page: Page,
  ) {}

  async connect(): Promise<void> {
    await this.context.exposeFunction('sendToBackEnd', (request: Request) =>
      this.#fromPage(request),
    );
    await this.context.addInitScript(installBridge);
  }

  /** Shows a route in the test's page, or in another page standing for a second window. */
  async open(path = '/', page = this.page): Promise<void> {
    await this.#started();
    await page.goto(ORIGIN + path);
  }

  /** Runs a command past the interface, to arrange a test or to see what was stored. */
  async call<C extends Command>(command: C, args?: Args<C>): Promise<Reply<C>> {
    const answer = await this.#send({ command, args: args ?? {} });
    if ('error' in answer) throw new Error(`${command}: ${answer.error}`);
    return answer.ok as Reply<C>;
  }

  /** Refuses the pages' calls of the command with this text from now on; null lets them through. */
  refuse(command: Command, error: string | null): void {
    if (error === null) this.#refused.delete(command);
    else this.#refused.set(command, error);
  }

  /**
   * Holds the pages' calls of the command until the function it returns lets them through. With
   * `answers`, the desk runs the calls at once and only their answers wait, as a loaded machine
   * answers late.
   */
  hold(command: Command, { answers = false } = {}): () => void {
    const held = answers ? this.#answersHeld : this.#held;
    const { promise, resolve } = Promise.withResolvers<void>();
    held.set(command, promise);
    return () => {
      held.delete(command);
      resolve();
    };
  }

  /** Ends the desk and starts it again on the same data and local storage. */
  async restart({ crash = false } = {}): Promise<void> {
    if (crash) {
      // Killed first, so that nothing the page sends as it goes can still be saved.
      await (await this.#started()).kill();
    }
    await this.#closeWindows();
    if (!crash) await (await this.#started()).quit();
    this.#backEnd = null;
    await this.open();
  }

  async dispose(): Promise<void> {
    try {
      await (await this.#backEnd)?.quit();
    } finally {
      this.sandbox.remove();
    }
  }

  async #closeWindows(): Promise<void> {
    await Promise.all(this.context.pages().map((page) => page.goto('about:blank')));
    // A new window has new session storage; a page that is reused would keep the old.
    await this.page.goto(`${ORIGIN}/splashscreen`);
    await this.page.evaluate(() => sessionStorage.clear());
  }

  #started(): Promise<BackEnd> {
    return (this.#backEnd ??= BackEnd.start(this.flags, this.sandbox.env, {
      event: (name, payload) => this.#deliver(name, payload),
      log: (text) => (this.log += text),
    }));
  }

  async #fromPage(request: Request): Promise<Answer> {
    await this.#held.get(request.command);
    const refused = this.#refused.get(request.command);
    const answer = refused === undefined ? await this.#send(request) : { error: refused };
    await this.#answersHeld.get(request.command);
    return answer;
  }

  async #send(request: Request): Promise<Answer> {
    const answer = await (await this.#started()).send(request);
    // An event that was emitted before the reply reaches the page before it.
    await this.#eventsDelivered;
    return answer;
  }

  #deliver(name: string, payload: unknown): void {
    const tell = (page: Page) =>
      page.evaluate((news) => window.hearFromBackEnd?.(news.name, news.payload), { name, payload });
    // A page that is closing or navigating misses the event, as a real window would.
    this.#eventsDelivered = this.#eventsDelivered.then(() =>
      Promise.allSettled(this.context.pages().map(tell)),
    );
  }
}
