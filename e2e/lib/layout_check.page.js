// The layout check, run inside a page (Chromium through Playwright, or the
// real window through the test host's script). Plain JavaScript with no
// imports, so the same text can be injected into either engine. It defines
// `qantelLayoutCheck(options)`, which returns a list of findings:
//   clipped       a text cut by its own box or by an ancestor, with no tooltip
//   offscreen     a control that no scrolling brings inside the viewport
//   table_scroll  a table wider than the room it has (only at 1024 px or wider)
//   over_overlay  something drawn over an open dialog's dark overlay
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
    const scrollX = (el) => el.hasAttribute("data-scroll-x") || (opts.scrollX || []).some((sel) => el.matches(sel));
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
      for (let a = el.parentElement; a && a !== document.body.parentElement; a = a.parentElement) {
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
      // 2. Text that does not fit, with no tooltip to read it whole.
      if (!unreachable && textOf(el) !== "" && !hasTooltip(el)) {
        const style = getComputedStyle(el);
        const field = el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement;
        if ((field || style.overflowX !== "visible") && el.scrollWidth > el.clientWidth + SLACK && !scrollX(el)) {
          add("clipped", el, "wider than its box (" + el.scrollWidth + " > " + el.clientWidth + ")");
        } else if (!field && clips(style.overflowY) && el.scrollHeight > el.clientHeight + SLACK) {
          add("clipped", el, "taller than its box (" + el.scrollHeight + " > " + el.clientHeight + ")");
        } else {
          const rect = textRect(el);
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
        const seen = reach(el, el.getBoundingClientRect());
        const own = el.scrollWidth > el.clientWidth + SLACK && !(el instanceof HTMLTableElement);
        if (own || seen.cutBy || seen.rect.right > viewport.right + SLACK || seen.rect.left < viewport.left - SLACK) {
          add("table_scroll", el, own ? "wider than its box" : seen.cutBy ? "wider than " + describe(seen.cutBy) : "beyond the window's side");
        }
      }
    }

    // 4. Nothing drawn over an open dialog's overlay.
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
