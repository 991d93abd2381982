// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ar } from "../i18n/ar";
import { LanguageProvider } from "./language";
import { StartNotice } from "./start_notice";

const persist = vi.hoisted(() => ({ lost: undefined as { after: string; files: string[] } | undefined }));
vi.mock("../core/persist", () => ({ lostAtStart: async () => persist.lost }));

afterEach(() => {
  cleanup();
  persist.lost = undefined;
});

const show = () =>
  render(
    <LanguageProvider>
      <StartNotice />
    </LanguageProvider>,
  );

describe("the start notice", () => {
  it("says up to when the data was recovered, in the shop's time, and closes", async () => {
    persist.lost = { after: "2025-03-01T10:05:00.000Z", files: ["qantel.db.damaged-2025-03-01-14-06-00.enc"] };
    show();
    const notice = await screen.findByRole("status");
    expect(notice.textContent).toContain(ar.common.lost_after.split("{{")[0]!);
    expect(notice.textContent).toContain("2025-03-01 14:05");
    fireEvent.click(screen.getByRole("button", { name: ar.common.close }));
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("says nothing after an ordinary start", async () => {
    show();
    await new Promise((r) => setTimeout(r, 20));
    expect(screen.queryByRole("status")).toBeNull();
  });
});
