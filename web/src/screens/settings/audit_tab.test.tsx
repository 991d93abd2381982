// @vitest-environment happy-dom
// The audit log's pages: "›" is offered only after a full page of 200 entries.
import { cleanup, render, screen, waitFor } from "@testing-library/react";
import { afterEach, expect, it } from "vitest";
import type { Api, Settings } from "../../api";
import { en } from "../../i18n/en";
import { AppContext, type AppContextValue } from "../../shell/app_context";
import { LanguageProvider } from "../../shell/language";
import { ToastProvider } from "../../shell/toast_host";
import { AuditTab } from "./audit_tab";

afterEach(cleanup);

function entries(n: number) {
  return Array.from({ length: n }, (_, i) => ({
    id: n - i,
    user_id: 1,
    action: "update",
    entity: "settings",
    entity_id: null,
    diff: null,
    created_at: "2025-03-01T08:00:00.000Z",
    username: "manager",
  }));
}

it.each([
  [199, true],
  [200, false],
])("a first page of %i entries: next disabled %s, previous disabled", async (n, nextDisabled) => {
  localStorage.setItem("qantel.lang", "en");
  const app = {
    api: { listAudit: async () => entries(n) } as unknown as Api,
    clock: () => new Date(),
    user: { id: 1, username: "manager", display_name: "M", role: "manager", active: 1 },
    settings: {} as Settings,
    version: 0,
    refresh: async () => {},
    run: async () => undefined,
    errText: String,
    lang: "en",
    can: () => true,
    logout: () => {},
  } as AppContextValue;
  render(
    <LanguageProvider>
      <ToastProvider>
        <AppContext.Provider value={app}>
          <AuditTab />
        </AppContext.Provider>
      </ToastProvider>
    </LanguageProvider>,
  );
  await waitFor(() => expect(screen.getAllByRole("row")).toHaveLength(n + 1));
  expect((screen.getByRole("button", { name: en.common.next_page }) as HTMLButtonElement).disabled).toBe(nextDisabled);
  expect((screen.getByRole("button", { name: en.common.prev_page }) as HTMLButtonElement).disabled).toBe(true);
});
