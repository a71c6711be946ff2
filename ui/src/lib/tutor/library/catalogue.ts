import type { ModelOption } from '$lib/api/generated';
import { containsText } from '../runners';

type Listed = Pick<ModelOption, 'id' | 'label' | 'free'>;
type Priced = Pick<ModelOption, 'free' | 'input_usd_per_million' | 'output_usd_per_million'>;

const LONGEST_MODEL_ID = 160;

export function isModelId(id: string): boolean {
  return id.length <= LONGEST_MODEL_ID && /^\S+$/.test(id);
}

/** Every word of the query must occur. The catalogue's own order is kept. */
export function searchCatalogue<Model extends Listed>(
  models: readonly Model[],
  query: string,
  freeOnly: boolean,
): Model[] {
  const words = query.trim().split(/\s+/);
  return models.filter(
    ({ id, label, free }) =>
      (free || !freeOnly) && words.every((word) => containsText(`${label} ${id}`, word)),
  );
}

export function priceText({
  free,
  input_usd_per_million: input,
  output_usd_per_million: output,
}: Priced): string {
  if (free) return 'FREE';
  return input === null ? '' : `$${input.toFixed(2)} / $${output?.toFixed(2) ?? '?'}`;
}
