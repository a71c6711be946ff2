import DOMPurify, { type Config } from 'dompurify';

const words = (list: string) => list.trim().split(/\s+/);

/** The elements of a plain drawing, which HTML reads as foreign content. */
export const DRAWING_TAGS = words(
  'svg circle ellipse foreignObject g line path polygon polyline rect text tspan',
);

/** What written text may use: prose, tables and plain drawings. No styles, forms or frames. */
export const KEPT_TAGS = [
  ...words(`
  a abbr b blockquote br caption cite code dd del details dfn div dl dt em figcaption figure
  h1 h2 h3 h4 h5 h6 hr i img ins kbd li mark ol p pre q s samp small span strong sub summary sup
  table tbody td tfoot th thead tr u ul var`),
  ...DRAWING_TAGS,
];

const KEPT_ATTRIBUTES = words(`
  align alt class colspan data-mermaid height href lang open rowspan src start title width
  cx cy d fill font-size points r rx ry stroke stroke-width text-anchor viewBox x x1 x2 y y1 y2`);

/** Any other class would borrow the desk's own styles. */
const KEPT_CLASSES = words('code-frame mermaid-block table-frame');

function sanitise(markup: string, config: Config): DocumentFragment {
  const fragment = DOMPurify.sanitize(markup, { ...config, RETURN_DOM_FRAGMENT: true });
  return fragment ?? document.createDocumentFragment();
}

export function sanitiseText(html: string): DocumentFragment {
  const fragment = sanitise(html, {
    ALLOWED_TAGS: KEPT_TAGS,
    ALLOWED_ATTR: KEPT_ATTRIBUTES,
    ALLOW_ARIA_ATTR: false,
    ALLOW_DATA_ATTR: false,
  });
  for (const node of fragment.querySelectorAll('[class]')) {
    if (!KEPT_CLASSES.includes(node.getAttribute('class') ?? '')) node.removeAttribute('class');
  }
  // A picture from elsewhere would tell its server that the lesson is being read; its words stay.
  for (const image of fragment.querySelectorAll('img')) {
    if (!(image.getAttribute('src') ?? '').startsWith('data:image/')) {
      image.replaceWith(image.getAttribute('alt') ?? '');
    }
  }
  return fragment;
}

/** A drawing keeps its styles, which its box confines, but neither links nor form controls. */
export function sanitiseDrawing(svg: string): DocumentFragment {
  return sanitise(svg, {
    ADD_TAGS: ['foreignObject'],
    ADD_ATTR: ['dominant-baseline'],
    HTML_INTEGRATION_POINTS: { foreignobject: true },
    FORBID_TAGS: words('a button dialog form input select textarea'),
  });
}
