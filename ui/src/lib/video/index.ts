export * from './caps';
export * from './card';
export * from './passes';
export * from './plan-use';
export * from './status';
export * from './stepper';
export * from './take';
export { words } from './words';
export type { Words } from './words';
