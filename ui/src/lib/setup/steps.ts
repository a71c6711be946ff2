import GraduationCap from '@lucide/svelte/icons/graduation-cap';
import LifeBuoy from '@lucide/svelte/icons/life-buoy';
import Rocket from '@lucide/svelte/icons/rocket';
import Search from '@lucide/svelte/icons/search';

export const TUTOR = 0;
export const SEARCH = 1;
export const RECOVERY = 2;
export const DEPLOY = 3;

export const STEPS = [
  {
    title: 'Tutor',
    icon: GraduationCap,
    ahead: 'runner & model',
    heading: 'Choose the tutor that writes your lessons',
    blurb:
      'Pick a runner and the model it should use. You can keep a shortlist of models per provider and change any of this later, per class.',
  },
  {
    title: 'Search',
    icon: Search,
    ahead: 'optional',
    heading: 'Give the tutor a way to look things up',
    blurb:
      'Optional. A tutor on Ollama, OpenRouter or a bare API cannot browse; with a search engine set, the desk finds and fetches documentation itself and hands the tutor only pages it retrieved. Leave it off and lessons use the pages the curriculum names.',
  },
  {
    title: 'Recovery',
    icon: LifeBuoy,
    ahead: 'phrase & way out',
    heading: 'Set your break-glass phrase, and learn the way out',
    blurb:
      'An enforced session holds the machine until the lesson is done. This phrase ends one early: it is deliberately long so it cannot be typed on reflex, and using it breaks your streak. Below it, the recovery console: a key combination that works even if the desk goes blank.',
  },
  {
    title: 'Deploy',
    icon: Rocket,
    ahead: 'review & launch',
    heading: 'Review and deploy',
    blurb:
      'Everything below is what the desk starts with. Deploy writes it to your profile and opens the desk; the first thing you do there is choose a class.',
  },
] as const;
