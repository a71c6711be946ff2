export { insideDesk } from './bridge';
export { call, callWithBytes, listen, subscribe } from './client';
export type { Args, Command, Reply } from './client';
export { errorText } from './errors';
export type { Events } from './events';
export { mediaUrl, openUrl } from './host';
export { openVideoFile, videoFileUrl } from './take-files';
export { onMac } from './platform';
