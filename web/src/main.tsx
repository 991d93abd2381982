import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "@fontsource-variable/readex-pro";
import { SCREENS } from "./app/screens";
import { Shell } from "./shell";
import "./shell/shell.css";

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Shell screens={SCREENS} />
  </StrictMode>,
);
