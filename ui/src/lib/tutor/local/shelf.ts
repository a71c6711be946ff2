export interface ShelfModel {
  id: string;
  label: string;
  params: string;
  downloadGb: number;
  ramGb: number;
  capabilities: string[];
  description: string;
}

/** The models that the desk suggests for Ollama. */
export const SHELF: readonly ShelfModel[] = [
  {
    id: 'llama3.2:3b',
    label: 'Llama 3.2',
    params: '3B',
    downloadGb: 2,
    ramGb: 4,
    capabilities: ['tools'],
    description: 'Compact general-purpose text model for modest hardware.',
  },
  {
    id: 'qwen2.5:7b',
    label: 'Qwen 2.5',
    params: '7B',
    downloadGb: 4.7,
    ramGb: 8,
    capabilities: ['tools', 'code'],
    description: 'General-purpose language and coding model with structured output support.',
  },
  {
    id: 'qwen2.5:3b',
    label: 'Qwen 2.5',
    params: '3B',
    downloadGb: 1.9,
    ramGb: 4,
    capabilities: ['tools', 'code'],
    description: "Qwen's reasoning in a size that leaves room for everything else you have open.",
  },
  {
    id: 'llama3.1:8b',
    label: 'Llama 3.1',
    params: '8B',
    downloadGb: 4.7,
    ramGb: 8,
    capabilities: ['tools'],
    description: 'Reliable, widely tested, long context. A safe pick for course explanations.',
  },
  {
    id: 'mistral:7b',
    label: 'Mistral',
    params: '7B',
    downloadGb: 4.1,
    ramGb: 8,
    capabilities: ['tools'],
    description: 'Fast and terse. Produces concise explanations.',
  },
  {
    id: 'phi3.5:3.8b',
    label: 'Phi 3.5',
    params: '3.8B',
    downloadGb: 2.2,
    ramGb: 4,
    capabilities: [],
    description: 'Compact text model. Try a connection test before using it for lessons.',
  },
  {
    id: 'deepseek-r1:7b',
    label: 'DeepSeek R1',
    params: '7B',
    downloadGb: 4.7,
    ramGb: 8,
    capabilities: ['reasoning'],
    description:
      'Reasons before it answers. Worth the wait for diagnostic feedback and technical explanations.',
  },
  {
    id: 'deepseek-r1:1.5b',
    label: 'DeepSeek R1',
    params: '1.5B',
    downloadGb: 1.1,
    ramGb: 3,
    capabilities: ['reasoning'],
    description:
      'Reasoning on a very small budget. Short explanations on modest hardware; limited depth.',
  },
  {
    id: 'qwen2.5-coder:7b',
    label: 'Qwen 2.5 Coder',
    params: '7B',
    downloadGb: 4.7,
    ramGb: 8,
    capabilities: ['code'],
    description: 'Tuned for source code and programming explanations.',
  },
  {
    id: 'llama3.2-vision:11b',
    label: 'Llama 3.2 Vision',
    params: '11B',
    downloadGb: 7.9,
    ramGb: 12,
    capabilities: ['vision'],
    description: 'Reads diagrams or a scanned course page. Needs real memory.',
  },
  {
    id: 'llava:7b',
    label: 'LLaVA',
    params: '7B',
    downloadGb: 4.7,
    ramGb: 8,
    capabilities: ['vision'],
    description:
      'The established open vision model. Image support belongs to the model; the tutor currently sends text.',
  },
  {
    id: 'moondream:1.8b',
    label: 'Moondream',
    params: '1.8B',
    downloadGb: 1.7,
    ramGb: 3,
    capabilities: ['vision'],
    description: 'Tiny vision model. Surprisingly capable at reading text out of a screenshot.',
  },
  {
    id: 'nomic-embed-text',
    label: 'Nomic Embed',
    params: '137M',
    downloadGb: 0.3,
    ramGb: 1,
    capabilities: ['embedding'],
    description:
      'Cheap semantic search over your knowledge base. Cannot chat; pair it with one above.',
  },
];
