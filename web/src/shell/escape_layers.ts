// What Escape closes: the layer opened last (a dialog, the touch keyboard),
// and nothing else: the screen underneath never sees that key.

export interface EscapeLayer {
  onEscape: (event: KeyboardEvent) => void;
}

const layers: EscapeLayer[] = [];
let listening = false;

function onKeyDown(event: KeyboardEvent): void {
  const top = layers.at(-1);
  if (event.key !== "Escape" || !top) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  top.onEscape(event);
}

/** Puts `layer` on top; the returned function takes it off again. */
export function pushEscapeLayer(layer: EscapeLayer): () => void {
  if (!listening) {
    window.addEventListener("keydown", onKeyDown, true);
    listening = true;
  }
  layers.push(layer);
  return () => {
    const at = layers.indexOf(layer);
    if (at >= 0) layers.splice(at, 1);
  };
}
