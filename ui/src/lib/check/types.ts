/** Its texts are Markdown. */
export interface Question {
  id: number;
  prompt: string;
  choices: readonly string[];
  /** What it tests: a learning objective, or a strand of a language. */
  meta?: string;
}

export interface CheckResult {
  passed: boolean;
  /** From 0 to 1. */
  score: number;
  headline: string;
  message: string;
  extra?: string;
}
