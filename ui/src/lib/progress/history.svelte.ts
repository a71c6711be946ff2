import { call } from '$lib/api';
import type { DashboardView } from '$lib/api/generated';
import { Reading } from '$lib/state';
import type { Result } from './entries';

interface Query {
  subject_id: string | null;
  search: string;
  status: Result | null;
  page: number;
}

const TYPING_PAUSE_MS = 180;

/** The lesson history under a query. It follows the query for as long as its component lives. */
export class History extends Reading<DashboardView> {
  query: Query;

  constructor(subjectId: string | null) {
    super();
    this.query = $state.raw({ subject_id: subjectId, search: '', status: null, page: 0 });

    $effect.pre(() => {
      const { query } = this;
      let timer: ReturnType<typeof setTimeout> | undefined;
      void this.load(async () => {
        if (query.search) await new Promise((go) => (timer = setTimeout(go, TYPING_PAUSE_MS)));
        return call('get_dashboard', { query });
      });
      return () => clearTimeout(timer);
    });
  }

  get narrowed(): boolean {
    return this.query.search !== '' || this.query.status !== null;
  }

  get pages(): number {
    return this.value ? Math.max(1, Math.ceil(this.value.history_total / this.value.page_size)) : 1;
  }

  /** The number, from 1, of the first lesson on the page. */
  get first(): number {
    return this.value ? this.value.page * this.value.page_size + 1 : 1;
  }

  /** Any other filter begins again at the first page. */
  filter(changes: Partial<Omit<Query, 'page'>>): void {
    this.query = { ...this.query, ...changes, page: 0 };
  }

  clear(): void {
    this.filter({ search: '', status: null });
  }

  turnTo(page: number): void {
    this.query = { ...this.query, page };
  }

  retry(): void {
    this.query = { ...this.query };
  }
}
