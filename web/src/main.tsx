import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "@fontsource-variable/readex-pro";
import { SCREENS } from "./app/screens";
import { openApplicationDatabaseEarly } from "./core/persist";
import { deviceClient, isLanClient } from "./lan";
import { Shell, decideMode } from "./shell";
import "./shell/shell.css";
import "./print/print.css";

// The database opens while React draws the first frame (never on a LAN device, which keeps none).
if (decideMode() !== "lan") openApplicationDatabaseEarly();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Shell screens={SCREENS} lan={isLanClient() ? deviceClient() : undefined} />
  </StrictMode>,
);
