import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "@fontsource-variable/readex-pro";
import { deviceClient, isLanClient, isLanEnabled, lanControls, startLan } from "./lan";
import { Shell } from "./shell";
import "./shell/shell.css";
import "./print/print.css";

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Shell lan={isLanClient() ? deviceClient() : undefined} lanService={{ isLanEnabled, startLan, controls: lanControls }} />
  </StrictMode>,
);
