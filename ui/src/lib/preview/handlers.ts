import type { Args, Command, Reply } from '$lib/api/client';

export type Handler<C extends Command> = (args: Args<C>) => Reply<C> | Promise<Reply<C>>;

/** One answer for every command of the desk: a command left out fails the type check. */
export type Handlers = { [C in Command]: Handler<C> };

/** The commands of one area of the desk. */
export type Area = Partial<Handlers>;
