// The customer display's page: the host hands it each view as JSON text.
import "@fontsource-variable/readex-pro";
import type { DisplayView } from "../print/customer_display";
import { drawView } from "./display_view";
import "./display.css";

let shown = -1;

function receive(text: string): void {
  let view: DisplayView;
  try {
    view = JSON.parse(text) as DisplayView;
  } catch {
    return;
  }
  // A view that arrives after a newer one is dropped.
  if (typeof view.seq !== "number" || view.seq < shown) return;
  shown = view.seq;
  drawView(document, view);
}

const host = window as { qantelDisplay?: (text: string) => void; qantelDisplayWaiting?: string };
host.qantelDisplay = receive;
// A view the host sent before this script ran.
if (typeof host.qantelDisplayWaiting === "string") receive(host.qantelDisplayWaiting);
delete host.qantelDisplayWaiting;
