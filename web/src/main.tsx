import { StrictMode } from "react";
import { createRoot } from "react-dom/client";

// The application shell replaces this placeholder.
function App() {
  return <p>Qantel POS</p>;
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
