// How a frame moves: built into every page in place of its <script src="motion.js">, with the
// frame's id filled in at the end. It registers a timeline under that id, which HyperFrames seeks
// to the frame's own time; every element that enters at --at, or recedes at --dim, is then set
// where it stands at that moment. A page that is never sought, as one shown alone, shows
// everything; so does the first frame, the poster.
(function (id) {
  const frame = document.getElementById(id);
  if (!frame || frame.classList.contains("vf-still")) return;

  function bezier(x1, y1, x2, y2) {
    const along = (a, b, t) => 3 * a * t * (1 - t) * (1 - t) + 3 * b * t * t * (1 - t) + t * t * t;
    return function (x) {
      let low = 0;
      let high = 1;
      for (let step = 0; step < 24; step += 1) {
        const middle = (low + high) / 2;
        if (along(x1, x2, middle) < x) low = middle;
        else high = middle;
      }
      return along(y1, y2, (low + high) / 2);
    };
  }
  const entering = bezier(0.2, 0.7, 0.2, 1);
  const easeOut = bezier(0, 0, 0.58, 1);
  const easeInOut = bezier(0.42, 0, 0.58, 1);

  function progress(element, moment, seconds, ease, time) {
    const start = parseFloat(getComputedStyle(element).getPropertyValue(moment)) || 0;
    return ease(Math.min(Math.max((time - start) / seconds, 0), 1));
  }

  function place(time) {
    for (const element of frame.querySelectorAll(".vf-in, .vf-fade, .vf-opening, .vf-recede")) {
      const classes = element.classList;
      let opacity = 1;
      let rise = 0;
      if (classes.contains("vf-in")) {
        const entered = progress(element, "--at", 0.6, entering, time);
        opacity *= entered;
        rise = 18 * (1 - entered);
      }
      if (classes.contains("vf-fade")) opacity *= progress(element, "--at", 0.5, easeOut, time);
      if (classes.contains("vf-opening")) opacity *= progress(element, "--at", 0.4, easeOut, time);
      if (classes.contains("vf-recede")) {
        opacity *= 1 - 0.62 * progress(element, "--dim", 0.6, easeInOut, time);
      }
      element.style.opacity = String(opacity);
      element.style.transform = rise > 0 ? "translateY(" + rise.toFixed(2) + "px)" : "";
    }
  }

  let now = 0;
  window.__timelines = window.__timelines || {};
  window.__timelines[id] = {
    pause() { return this; },
    play() { return this; },
    seek(time) {
      now = Math.max(0, Number(time) || 0);
      place(now);
      return this;
    },
    time() { return now; },
    duration() {
      const clip = document.getElementById(id + "-slot");
      return clip ? parseFloat(clip.getAttribute("data-duration")) || 0 : 0;
    },
  };
})("{{id}}");
