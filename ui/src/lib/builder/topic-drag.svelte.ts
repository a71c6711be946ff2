import type { CourseDraft, DraftTopic } from '$lib/api/generated';

import { dropTopic, type DropTarget } from './editor';

/** A topic dragged by its grip to another place in the draft, or into another stage. */
export class TopicDrag {
  /** The topic whose grip is held; a drag that starts elsewhere on a card is cancelled. */
  gripped = $state<DraftTopic | null>(null);
  dragging = $state<number | null>(null);
  target = $state.raw<DropTarget | null>(null);

  readonly #draft: () => CourseDraft;
  readonly #onstage: (stage: string) => void;
  readonly #onmoved: () => void;

  /** `onstage` hears of the stage a topic is dragged over, `onmoved` of a topic dropped. */
  constructor(draft: () => CourseDraft, onstage: (stage: string) => void, onmoved: () => void) {
    this.#draft = draft;
    this.#onstage = onstage;
    this.#onmoved = onmoved;
  }

  start(event: DragEvent, topic: DraftTopic): void {
    if (this.gripped !== topic) {
      event.preventDefault();
      return;
    }
    this.dragging = this.#draft().topics.indexOf(topic);
    event.dataTransfer?.setData('text/plain', String(this.dragging));
    if (event.dataTransfer) event.dataTransfer.effectAllowed = 'move';
  }

  overSlot(event: DragEvent, topic: DraftTopic): void {
    if (this.dragging === null) return;
    event.preventDefault();
    event.stopPropagation();
    const box = (event.currentTarget as HTMLElement).getBoundingClientRect();
    this.target = {
      index: this.#draft().topics.indexOf(topic),
      after: event.clientY > box.top + box.height / 2,
    };
  }

  overStage(event: DragEvent, stage: string): void {
    if (this.dragging === null) return;
    event.preventDefault();
    this.#onstage(stage);
    this.target = { stage };
  }

  drop(event: DragEvent): void {
    event.preventDefault();
    if (this.dragging !== null && this.target) {
      dropTopic(this.#draft(), this.dragging, this.target);
      this.#onmoved();
    }
    this.end();
  }

  end(): void {
    this.dragging = null;
    this.target = null;
    this.gripped = null;
  }

  /** Where a drop on the topic's card would put the dragged one: before it, after it, or ''. */
  slotMark(topic: DraftTopic): string {
    const { target } = this;
    if (!target || 'stage' in target || target.index !== this.#draft().topics.indexOf(topic)) {
      return '';
    }
    return target.after ? 'drop-after' : 'drop-before';
  }
}
