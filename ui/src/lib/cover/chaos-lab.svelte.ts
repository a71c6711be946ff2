export interface Point {
  x: number;
  y: number;
}

export class Service implements Point {
  up = $state(true);
  load = $state(0);

  constructor(
    readonly label: string,
    readonly x: number,
    readonly y: number,
  ) {}
}

export interface Request {
  path: Point[];
  /** From 0 to 1. */
  progress: number;
  /** Progress in one tick. */
  speed: number;
  /** Its fate is fixed when it is sent. */
  dropped: boolean;
}

export const TICK_MS = 40;
export const CLIENTS = { x: 70, y: 360, up: true };

const SEND_CHANCE = 0.75;
const CACHE_HIT_CHANCE = 0.7;
const LOAD_KEPT_PER_TICK = 0.97;
const MAX_WEB_LOAD = 6;
const MAX_DATABASE_LOAD = 8;

/** A toy web service, whose nodes can be killed and healed while requests flow through it. */
export class ChaosLab {
  readonly balancer = new Service('load-balancer', 250, 360);
  readonly webServers = [160, 360, 560].map((y, index) => new Service(`web-${index + 1}`, 480, y));
  readonly cache = new Service('cache', 730, 250);
  readonly database = new Service('postgres', 730, 470);
  readonly services = [this.balancer, ...this.webServers, this.cache, this.database];

  requests = $state.raw<Request[]>([]);
  served = $state(0);
  lost = $state(0);
  cacheMisses = $state(0);

  constructor(private readonly random = Math.random) {}

  get breakerOpen(): boolean {
    return !this.balancer.up || !this.webServers.some((server) => server.up);
  }

  tick(): void {
    const sent = this.random() < SEND_CHANCE ? [this.#send()] : [];
    const moved = [...this.requests, ...sent].map((request) => ({
      ...request,
      progress: request.progress + request.speed,
    }));
    for (const { progress, dropped } of moved) {
      if (progress >= 1) this[dropped ? 'lost' : 'served']++;
    }
    this.requests = moved.filter((request) => request.progress < 1);
    for (const service of this.services) service.load *= LOAD_KEPT_PER_TICK;
  }

  #send(): Request {
    const healthy = this.webServers.filter((server) => server.up);
    const server = healthy[Math.floor(this.random() * healthy.length)];
    if (!this.balancer.up || !server) {
      return { path: [CLIENTS, this.balancer], progress: 0, speed: 0.012, dropped: true };
    }
    server.load = Math.min(server.load + 1 / healthy.length, MAX_WEB_LOAD);
    const source = this.#answeringService();
    return {
      path: [CLIENTS, this.balancer, server, source],
      progress: 0,
      speed: 0.008 + this.random() * 0.004,
      dropped: !source.up,
    };
  }

  #answeringService(): Service {
    if (!this.cache.up) this.cacheMisses++;
    else if (this.random() < CACHE_HIT_CHANCE) return this.cache;
    this.database.load = Math.min(this.database.load + 1, MAX_DATABASE_LOAD);
    return this.database;
  }
}

export function positionOf({ path, progress }: Request): Point {
  const travelled = Math.min(progress, 0.9999) * (path.length - 1);
  const [from = CLIENTS, to = from] = path.slice(Math.floor(travelled));
  const share = travelled % 1;
  return { x: from.x + (to.x - from.x) * share, y: from.y + (to.y - from.y) * share };
}
