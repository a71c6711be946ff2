import { call } from '$lib/api';
import type { AcceptedPath, CurriculumMapView, RevisePath } from '$lib/api/generated';
import { Action, Reading } from '$lib/state';
import { store } from '$lib/store';

export type RouteChange = RevisePath['change'];

/** A class's accepted path and curriculum map. Each is read when it is first looked at. */
export class ClassRoute {
  readonly path = new Reading<AcceptedPath | null>();
  readonly map = new Reading<CurriculumMapView>();
  readonly revising = new Action();

  constructor(private readonly courseId: string) {}

  loadPath(): Promise<void> {
    return this.path.load(() => call('get_class_path', { courseId: this.courseId }));
  }

  loadMap(): Promise<void> {
    return this.map.load(() => call('get_curriculum_map', { focus: this.courseId }));
  }

  /** Reads again whatever has been looked at. */
  async reload(): Promise<void> {
    const inUse = ({ value, loading }: Reading<unknown>) => value !== undefined || loading;
    await Promise.all([inUse(this.path) && this.loadPath(), inUse(this.map) && this.loadMap()]);
  }

  revise(change: RouteChange): Promise<boolean> {
    return this.revising.run(async () => {
      try {
        const expected_revision = await this.#revision();
        const input = { course_id: this.courseId, expected_revision, change };
        this.path.set(await call('revise_class_path', { input }));
      } finally {
        // After a refusal too, or every retry would name the same stale revision.
        await this.reload();
      }
      await store.refresh();
    });
  }

  async #revision(): Promise<number> {
    const path = this.path.value ?? (await call('get_class_path', { courseId: this.courseId }));
    if (!path) throw new Error('Accept a learning path before changing the route.');
    return path.revision;
  }
}
