export * from './next-class';
export * from './numbers';
export * from './time';
