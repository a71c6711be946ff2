export * from './next-class';
export * from './numbers';
export * from './text';
export * from './time';
