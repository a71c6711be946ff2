import {
  BookmarkCheck,
  BookOpen,
  Brain,
  CircleCheck,
  Clock,
  Cog,
  createElement,
  FlaskConical,
  GitFork,
  Hammer,
  KeyRound,
  Lightbulb,
  ListChecks,
  Play,
  Quote,
  Route,
  Scale,
  Server,
  Target,
  Timer,
  TriangleAlert,
} from 'lucide';

/** Drawings rather than components, because most of them go into markup made from Markdown. */
export const ICONS = {
  'book-open': BookOpen,
  'bookmark-check': BookmarkCheck,
  brain: Brain,
  'circle-check': CircleCheck,
  clock: Clock,
  cog: Cog,
  'flask-conical': FlaskConical,
  'git-fork': GitFork,
  hammer: Hammer,
  'key-round': KeyRound,
  lightbulb: Lightbulb,
  'list-checks': ListChecks,
  play: Play,
  quote: Quote,
  route: Route,
  scale: Scale,
  server: Server,
  target: Target,
  timer: Timer,
  'triangle-alert': TriangleAlert,
};

export type IconName = keyof typeof ICONS;

export function iconElement(name: IconName, size: number): SVGElement {
  return createElement(ICONS[name], {
    class: 'lesson-icon',
    width: size,
    height: size,
    'aria-hidden': 'true',
  });
}
