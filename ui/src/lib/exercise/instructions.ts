import { lexer, type Tokens } from 'marked';

/** Each text is Markdown. */
export interface Instructions {
  produce: string;
  steps: string[];
  doneWhen: string[];
  rest: string;
}

type List = 'steps' | 'doneWhen';

const PRODUCE_LABEL = /^(\*\*|__)You will produce:?\1:?\s*/i;

/** Finds the steps and criteria of an exercise. Null when it has no steps. */
export function parseInstructions(markdown: string): Instructions | null {
  const lists: Record<List, string[]> = { steps: [], doneWhen: [] };
  const rest: string[] = [];
  let produce: string | undefined;
  let open: List | null = null;

  for (const block of lexer(markdown)) {
    const source = block.raw.trim();
    if (block.type === 'heading') {
      open = listOpenedBy(block.text);
      if (!open) rest.push(source);
    } else if (block.type === 'list' && (open || (block.ordered && lists.steps.length === 0))) {
      lists[open ?? 'steps'].push(...block.items.map(({ text }: Tokens.ListItem) => text.trim()));
    } else if (block.type === 'paragraph' && produce === undefined && PRODUCE_LABEL.test(source)) {
      produce = source.replace(PRODUCE_LABEL, '');
    } else if (source) {
      rest.push(block.raw.trimEnd());
    }
  }
  if (lists.steps.length === 0) return null;
  return { produce: produce ?? '', ...lists, rest: rest.join('\n\n') };
}

function listOpenedBy(heading: string): List | null {
  const title = heading.trim().toLowerCase();
  if (title.startsWith('step')) return 'steps';
  return title.startsWith('done') ? 'doneWhen' : null;
}
