import type { LocalCopy } from './local-copy';
import { isRecord } from './published';

export interface CourseReference {
  course_id: string;
  version: string;
  fingerprint: string;
}

/** What the store reads of the enrolment options. It carries the rest unchanged. */
export interface KnownOptions<Configuration> {
  course: CourseReference;
  default_configuration: Configuration;
}

/** What the store reads of an enrolment draft. */
export interface KnownDraft<Configuration> {
  id: string;
  revision: number;
  course: CourseReference;
  configuration: Configuration;
}

/** The version that an edit was made against. */
export interface Base {
  id: string | null;
  expected_revision: number | null;
  course: CourseReference;
}

export interface EnrollmentRecoveryRecord<Configuration> extends Base {
  configuration: Configuration;
}

const UNREADABLE_COPY =
  'The local recovery copy could not be read. Choose saved choices explicitly to discard it.';

export function baseOf(draft: KnownDraft<unknown> | null, course: CourseReference): Base {
  return { id: draft?.id ?? null, expected_revision: draft?.revision ?? null, course };
}

export function readRecord<Configuration>(local: LocalCopy, courseId: string) {
  let record: unknown;
  try {
    record = JSON.parse(local.read() ?? 'null');
  } catch (cause) {
    throw new Error(UNREADABLE_COPY, { cause });
  }
  if (record === null) return null;
  if (
    !isRecord(record) ||
    !isRecord(record.course) ||
    record.course.course_id !== courseId ||
    !isRecord(record.configuration)
  ) {
    throw new Error('Invalid recovery copy for this course.');
  }
  return record as unknown as EnrollmentRecoveryRecord<Configuration>;
}
