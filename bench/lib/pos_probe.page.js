// The sales screen's timings, measured inside the page the same way in the
// real window (WebKitGTK, through the test host's script) and in Chromium.
// "Drawn" is the first frame after the change is in the page: the next
// animation frame's callback once the DOM shows it. Plain JavaScript with no
// imports, so the same text runs in both engines. Defines `qantelPosProbe`.
(() => {
  const box = () => document.querySelector("input[role=combobox]");
  const rows = () => document.querySelectorAll(".cart-line").length;
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
  const type = (el, value) => {
    setValue.call(el, value);
    el.dispatchEvent(new Event("input", { bubbles: true }));
  };
  const key = (el, k) => el.dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true }));
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

  /** From `start` (a performance.now() time) to the first frame after `done()` holds. */
  function drawn(start, done, limitMs = 10000) {
    return new Promise((resolve, reject) => {
      const finish = () => requestAnimationFrame(() => resolve(performance.now() - start));
      const timer = setTimeout(() => {
        observer.disconnect();
        reject(new Error("timed out"));
      }, limitMs);
      const observer = new MutationObserver(() => {
        if (!done()) return;
        observer.disconnect();
        clearTimeout(timer);
        finish();
      });
      observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
      if (done()) {
        observer.disconnect();
        clearTimeout(timer);
        finish();
      }
    });
  }

  /**
   * A scanner's burst into the search box, `gapMs` between keys as a scanner
   * sends them, then Enter: the time from Enter, and from the first key, to
   * the new line drawn.
   */
  async function scan(code, gapMs) {
    const el = box();
    const before = rows();
    const first = performance.now();
    for (let i = 0; i < code.length; i++) {
      key(el, code[i]);
      type(el, code.slice(0, i + 1));
      if (gapMs > 0) await sleep(gapMs);
    }
    const enter = performance.now();
    const line = drawn(enter, () => rows() > before).catch(async (err) => {
      const toasts = [...document.querySelectorAll(".toast")].map((t) => t.textContent).join(" | ");
      await sleep(30000);
      throw new Error(`${err.message}: scan ${code}, ${rows()} lines 30 s later, the box holds "${box().value}", toasts: ${toasts}`);
    });
    key(el, "Enter");
    const fromEnter = await line;
    return { enter: fromEnter, burst: enter - first + fromEnter };
  }

  /** A keystroke to its character drawn, and the search's start (after the debounce) to the suggestions drawn. */
  async function keystroke(word) {
    const el = box();
    type(el, "");
    await sleep(200);
    type(el, word.slice(0, -1));
    await sleep(30);
    const typed = performance.now();
    const echo = drawn(typed, () => el.value === word);
    performance.clearMarks("qantel:suggest");
    type(el, word);
    const shown = await echo;
    const list = () => (document.querySelector("[role=listbox]")?.children.length ?? 0) > 0;
    const from = performance.now();
    const frameAt = from + (await drawn(from, () => list() && performance.getEntriesByName("qantel:suggest").length > 0));
    return { echo: shown, suggestions: frameAt - performance.getEntriesByName("qantel:suggest")[0].startTime };
  }

  /** "+" on a line of the cart to the new total drawn. */
  function plus(index) {
    const buttons = document.querySelectorAll(".cart-line .qty-step");
    const button = buttons[2 * (index % (buttons.length / 2)) + 1];
    const total = () => document.querySelector("[data-testid=cart-total]").textContent;
    const before = total();
    const start = performance.now();
    const done = drawn(start, () => total() !== before);
    button.click();
    return done;
  }

  /** From a category chip back to "All": its 300 tiles drawn. */
  async function allTiles(chip) {
    const shown = () => document.querySelectorAll(".tiles:not([hidden]) .tile");
    const chips = document.querySelectorAll(".chips .chip");
    const first = shown()[0]?.textContent;
    chips[2 + (chip % (chips.length - 2))].click();
    await drawn(performance.now(), () => !document.querySelector(".tiles:not([hidden])[aria-busy]") && shown()[0]?.textContent !== first);
    const start = performance.now();
    const done = drawn(start, () => shown().length === 300 && shown()[0].textContent === first);
    chips[0].click();
    return done;
  }

  globalThis.qantelPosProbe = {
    async allTiles(n) {
      const out = [];
      for (let i = 0; i < n; i++) out.push(await allTiles(i));
      return out;
    },
    /** Scans `codes` one after another; `gapMs` between a burst's keys. */
    async scans(codes, gapMs) {
      const out = [];
      for (const code of codes) {
        out.push(await scan(code, gapMs));
        await sleep(20);
      }
      return out;
    },
    async keystrokes(words) {
      const out = [];
      for (const word of words) out.push(await keystroke(word));
      type(box(), "");
      return out;
    },
    async pluses(n) {
      const out = [];
      for (let i = 0; i < n; i++) {
        out.push(await plus(i));
        await sleep(20);
      }
      return out;
    },
  };
})();
