/** Most events are only news that something changed: the listener reads the state again. */
type News = unknown;

export interface PreparationEvent {
  phase: 'started' | 'ready' | 'failed';
  course_id: string;
  session_id: string | null;
  occurrence_id: string | null;
  error?: string | null;
}

export interface UpdateEvent {
  version: string;
  current: string;
  notes: string | null;
  date: string | null;
}

/** The events that screens listen to, each with its payload. */
export interface Events {
  'alarm:state': News;
  'audio:state': { session_id: string; status: 'writing' | 'rendering' | 'ready' | 'failed' };
  'classroom:owed': News;
  'classroom:state': News;
  'gen:log': string;
  'preparation:state': PreparationEvent;
  'tray:leave': News;
  'tray:refresh': News;
  'tray:start': { course_id: string; occurrence_id: string | null };
  'update:available': UpdateEvent;
  'update:downloaded': News;
  'update:progress': { downloaded: number; total: number | null };
}
