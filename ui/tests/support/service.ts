import { once } from 'node:events';
import { createServer, type IncomingHttpHeaders, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { text } from 'node:stream/consumers';

interface Asked {
  path: string;
  headers: IncomingHttpHeaders;
  body: string;
}

/** What it returns is sent as JSON. One that returns nothing writes the response itself. */
type Handler = (asked: Asked, response: ServerResponse) => object | void;

/** A loopback server that stands in for a hosted API, a search engine or Ollama. */
export class Service {
  readonly asked: Asked[] = [];
  readonly #handlers = new Map<string, Handler>();

  readonly #server = createServer(async (request, response) => {
    const { pathname: path } = new URL(request.url ?? '/', this.origin);
    const asked = { path, headers: request.headers, body: await text(request) };
    this.asked.push(asked);
    const handler = this.#handlers.get(path);
    const answer = handler ? handler(asked, response) : {};
    if (!answer) return;
    response.writeHead(handler ? 200 : 404, { 'content-type': 'application/json' });
    response.end(JSON.stringify(answer));
  });

  get origin(): string {
    return `http://127.0.0.1:${(this.#server.address() as AddressInfo).port}`;
  }

  on(path: string, handler: Handler): void {
    this.#handlers.set(path, handler);
  }

  async start(): Promise<void> {
    await once(this.#server.listen(0, '127.0.0.1'), 'listening');
  }

  stop(): void {
    this.#server.close();
    this.#server.closeAllConnections();
  }
}

/** A chat completion that passes the connection test. */
export function pong(usage: object = {}): object {
  return {
    choices: [{ message: { content: '{"status":"pong"}' }, finish_reason: 'stop' }],
    usage: { prompt_tokens: 1200, completion_tokens: 34, ...usage },
  };
}
