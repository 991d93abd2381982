// The layout check, run inside a page (Chromium through Playwright, or the
// real window through the test host's script). Plain JavaScript with no
// imports, so the same text can be injected into either engine. It defines
// `qantelLayoutCheck(options)`, which returns a list of findings:
//   clipped       a text cut by its own box with no tooltip, or by an ancestor
//   offscreen     a control that no scrolling brings inside the viewport
//   table_scroll  a table wider than the room it has (only at 1024 px or wider)
//   over_overlay  something drawn over an open dialog's dark overlay
//   overlap       a control drawn over another control or over a text
// Options: `ignore` (selectors left out), `scrollX` (selectors of elements
// meant to scroll sideways; elements marked `data-scroll-x` always are),
// `aboveFold` (no scrolling allowed: every control must be in view as laid
// out), `overlay` (the overlay's selector) and `overlayAllow` (what may sit
// above it: toasts, the on-screen keyboard).
(() => {
  const SLACK = 1;
  const CONTROLS =
    'button, a[href], input:not([type="hidden"]), select, textarea, [role="button"], [role="tab"], [role="checkbox"], [role="switch"], [role="radio"], [role="option"], [tabindex]:not([tabindex="-1"])';
  const TABLES = 'table, [role="table"], [role="grid"]';

  function describe(el) {
    let name = el.tagName.toLowerCase();
    if (el.id) name += "#" + el.id;
    const classes = typeof el.className === "string" ? el.className.trim().split(/\s+/).filter(Boolean) : [];
    if (classes.length) name += "." + classes.slice(0, 3).join(".");
    const label = el.getAttribute("aria-label");
    if (label) name += '[aria-label="' + label.slice(0, 40) + '"]';
    return name;
  }

  function textOf(el) {
    if (el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement) return el.value || el.placeholder || "";
    if (el instanceof HTMLSelectElement) return el.selectedOptions[0] ? el.selectedOptions[0].textContent.trim() : "";
    let text = "";
    for (const node of el.childNodes) if (node.nodeType === Node.TEXT_NODE) text += node.textContent;
    return text.trim();
  }

  function rendered(el) {
    if (el.getClientRects().length === 0) return false;
    const style = getComputedStyle(el);
    if (style.visibility !== "visible" || Number(style.opacity) === 0) return false;
    const r = el.getBoundingClientRect();
    // Visually hidden helpers (1 px, clipped) are meant for screen readers only.
    return r.width > SLACK && r.height > SLACK && style.clipPath === "none" && style.clip === "auto";
  }

  /** The union of the element's own text boxes; the element's box for form fields. */
  function textRect(el) {
    if (el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement || el instanceof HTMLSelectElement) {
      return el.getBoundingClientRect();
    }
    let box = null;
    for (const node of el.childNodes) {
      if (node.nodeType !== Node.TEXT_NODE || node.textContent.trim() === "") continue;
      const range = document.createRange();
      range.selectNodeContents(node);
      for (const r of range.getClientRects()) {
        if (r.width === 0 && r.height === 0) continue;
        box = box
          ? { left: Math.min(box.left, r.left), right: Math.max(box.right, r.right), top: Math.min(box.top, r.top), bottom: Math.max(box.bottom, r.bottom) }
          : { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
      }
    }
    return box;
  }

  /** The element's text as it shows: what the element clips itself (an ellipsis, a clamp) left out. */
  function shownTextRect(el) {
    const rect = textRect(el);
    const style = getComputedStyle(el);
    if (!rect || (style.overflowX === "visible" && style.overflowY === "visible")) return rect;
    const own = clipBox(el);
    return {
      left: style.overflowX === "visible" ? rect.left : Math.max(rect.left, own.left),
      right: style.overflowX === "visible" ? rect.right : Math.min(rect.right, own.right),
      top: style.overflowY === "visible" ? rect.top : Math.max(rect.top, own.top),
      bottom: style.overflowY === "visible" ? rect.bottom : Math.min(rect.bottom, own.bottom),
    };
  }

  /** The padding box of an element: what its overflow clips to. */
  function clipBox(el) {
    const r = el.getBoundingClientRect();
    const left = r.left + el.clientLeft;
    const top = r.top + el.clientTop;
    return { left, top, right: left + el.clientWidth, bottom: top + el.clientHeight };
  }

  function hasTooltip(el) {
    for (let a = el, depth = 0; a && depth < 4; a = a.parentElement, depth++) {
      const title = a.getAttribute("title");
      if (title && title.trim() !== "") return true;
    }
    return false;
  }

  const scrolls = (value) => value === "auto" || value === "scroll";
  const clips = (value) => value === "hidden" || value === "clip";

  function check(options) {
    const opts = options || {};
    const root = document.documentElement;
    const viewport = { left: 0, top: 0, right: root.clientWidth, bottom: root.clientHeight };
    const ignored = (el) => (opts.ignore || []).some((sel) => el.closest(sel));
    // A table's own sideways scroller counts once, as the table's finding (from 1024 px on).
    const scrollX = (el) => el.hasAttribute("data-scroll-x") || (opts.scrollX || []).some((sel) => el.matches(sel)) || el.querySelector(TABLES) !== null;
    const findings = [];
    const add = (check, el, detail) => findings.push({ check, element: describe(el), text: textOf(el).slice(0, 60) || (el.textContent || "").trim().slice(0, 60), detail });

    /**
     * Follows `rect` up through the element's ancestors. A scroller in a
     * direction can bring the rect into its box (the rect is moved there,
     * unless `aboveFold`); a clipping ancestor cuts what lies outside it.
     * Returns the first ancestor that cuts it and the direction, or the rect
     * as it would show.
     */
    function reach(el, rect) {
      // (A DOMRect's sides are getters, which a spread would not copy.)
      let r = { left: rect.left, right: rect.right, top: rect.top, bottom: rect.bottom };
      // A fixed element (a dialog's overlay) is laid out in the window, beyond its ancestors' clipping.
      const fixed = (x) => getComputedStyle(x).position === "fixed";
      if (fixed(el)) return { rect: r };
      for (let a = el.parentElement; a && a !== document.body.parentElement; a = fixed(a) ? null : a.parentElement) {
        const style = getComputedStyle(a);
        const box = clipBox(a);
        for (const axis of ["x", "y"]) {
          const overflow = axis === "x" ? style.overflowX : style.overflowY;
          if (overflow === "visible") continue;
          const [lo, hi] = axis === "x" ? ["left", "right"] : ["top", "bottom"];
          const outside = r[lo] < box[lo] - SLACK || r[hi] > box[hi] + SLACK;
          if (!outside) continue;
          const mayScroll = scrolls(overflow) && (axis === "y" || scrollX(a));
          if (!mayScroll || opts.aboveFold) return { cutBy: a, axis };
          // Scrolled into view: as much of it as the box can show.
          const size = Math.min(r[hi] - r[lo], box[hi] - box[lo]);
          r = { ...r, [lo]: box[lo], [hi]: box[lo] + size };
        }
      }
      return { rect: r };
    }

    /** The nearest ancestor that scrolls or clips (elements in different ones are laid out apart). */
    function scrollerOf(el) {
      for (let a = el.parentElement; a && a !== root; a = a.parentElement) {
        const style = getComputedStyle(a);
        if (style.overflowX !== "visible" || style.overflowY !== "visible" || style.position === "fixed") return a;
      }
      return root;
    }

    /** Why a control cannot be brought into view, or null. */
    function outOfReach(el) {
      const seen = reach(el, el.getBoundingClientRect());
      if (seen.cutBy) return "cut by " + describe(seen.cutBy) + " (" + seen.axis + ")";
      const r = seen.rect;
      const out = r.left < viewport.left - SLACK || r.right > viewport.right + SLACK || r.top < viewport.top - SLACK || r.bottom > viewport.bottom + SLACK;
      return out ? "outside the viewport at " + [r.left, r.top, r.right, r.bottom].map(Math.round).join(",") : null;
    }

    const all = [root, ...root.querySelectorAll("body *")];
    for (const el of all) {
      if (!(el instanceof HTMLElement) || ignored(el) || !rendered(el)) continue;
      // 1. Controls that cannot be brought into the viewport.
      const unreachable = el.matches(CONTROLS) ? outOfReach(el) : null;
      if (unreachable) add("offscreen", el, unreachable);
      // 2. Text that does not fit its own box, with no tooltip to read it
      // whole, or that an ancestor or the window's edge cuts (a tooltip does
      // not mend that).
      if (!unreachable && textOf(el) !== "") {
        const style = getComputedStyle(el);
        const field = el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement;
        const wide = (field || style.overflowX !== "visible") && el.scrollWidth > el.clientWidth + SLACK && !scrollX(el);
        const tall = !field && clips(style.overflowY) && el.scrollHeight > el.clientHeight + SLACK;
        if ((wide || tall) && !hasTooltip(el)) {
          add("clipped", el, wide ? "wider than its box (" + el.scrollWidth + " > " + el.clientWidth + ")" : "taller than its box (" + el.scrollHeight + " > " + el.clientHeight + ")");
        } else {
          const rect = shownTextRect(el);
          if (rect) {
            const seen = reach(el, rect);
            if (seen.cutBy) add("clipped", el, "cut by " + describe(seen.cutBy) + " (" + seen.axis + ")");
            else if (seen.rect.left < viewport.left - SLACK || seen.rect.right > viewport.right + SLACK) {
              add("clipped", el, "beyond the window's side");
            }
          }
        }
      }
      // 3. Tables that need sideways scrolling (a till's screen is at least 1024 px wide).
      if (viewport.right >= 1024 && el.matches(TABLES)) {
        const r = el.getBoundingClientRect();
        let problem = el.scrollWidth > el.clientWidth + SLACK && !(el instanceof HTMLTableElement) ? "wider than its box" : null;
        for (let a = el.parentElement; !problem && a && a !== root; a = a.parentElement) {
          if (getComputedStyle(a).overflowX === "visible") continue;
          const box = clipBox(a);
          if (r.left < box.left - SLACK || r.right > box.right + SLACK) problem = "wider than " + describe(a);
        }
        if (!problem && (r.left < viewport.left - SLACK || r.right > viewport.right + SLACK)) problem = "beyond the window's side";
        if (problem) add("table_scroll", el, problem);
      }
    }

    // 4. Controls drawn over each other or over a text (in the same scrolling box).
    const boxes = [];
    for (const el of all) {
      if (!(el instanceof HTMLElement) || ignored(el) || !rendered(el)) continue;
      const control = el.matches(CONTROLS);
      const rect = control ? el.getBoundingClientRect() : textOf(el) !== "" && !el.matches("input, textarea, select") ? shownTextRect(el) : null;
      if (rect) boxes.push({ el, control, rect, scroller: scrollerOf(el) });
    }
    const meets = (a, b) => Math.min(a.right, b.right) - Math.max(a.left, b.left) > 2 && Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 2;
    for (let i = 0; i < boxes.length; i++) {
      const a = boxes[i];
      if (!a.control) continue;
      for (let j = 0; j < boxes.length; j++) {
        const b = boxes[j];
        if (i === j || (b.control && j < i) || a.scroller !== b.scroller) continue;
        if (a.el.contains(b.el) || b.el.contains(a.el) || !meets(a.rect, b.rect)) continue;
        add("overlap", a.el, "drawn over " + describe(b.el) + ' "' + (textOf(b.el) || "").slice(0, 30) + '"');
      }
    }

    // 5. Nothing drawn over an open dialog's overlay.
    const overlays = [...document.querySelectorAll(opts.overlay || ".dialog-backdrop")].filter(rendered);
    const overlay = overlays[overlays.length - 1];
    if (overlay) {
      const allow = opts.overlayAllow || [".toasts", ".osk"];
      const seen = new Set();
      for (let y = 4; y < viewport.bottom; y += 24) {
        for (let x = 4; x < viewport.right; x += 24) {
          const hit = document.elementFromPoint(x, y);
          if (!hit || overlay.contains(hit) || allow.some((sel) => hit.closest(sel)) || seen.has(hit)) continue;
          seen.add(hit);
          add("over_overlay", hit, "drawn over the overlay at " + x + "," + y);
        }
      }
    }
    return findings;
  }

  globalThis.qantelLayoutCheck = check;
})();
