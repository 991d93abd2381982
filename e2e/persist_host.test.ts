// The shop's data survives a restart of the real host: first run → the shop
// manager is set up → autosave through db_save → the host stops and starts
// again → db_load brings the manager back and they can sign in.
import { existsSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { PAGE_HELPERS, openHostSession, reportingScript, type HostSession } from "./lib/host";

const manager = { username: "e2e-manager", password: "e2e-pass-123", display: "مدير الاختبار" };

// Drives the shell as a person would: the setup form on a first run, the
// sign-in form otherwise. React sees the values through input events.
const pageScript = reportingScript(`
  const m = ${JSON.stringify(manager)};
  ${PAGE_HELPERS}
  const formError = () => document.querySelector(".form-error")?.textContent || "";

  const screen = await until("the setup or sign-in screen", () =>
    field("confirm") ? "setup" : field("username") && field("password") ? "signin" : null);
  if (screen === "setup") {
    fill("shop", "متجر الاختبار");
    fill("email", "manager@shop.om");
    fill("display", m.display);
    fill("username", m.username);
    fill("password", m.password);
    fill("confirm", m.password);
    field("confirm").form.requestSubmit();
    await until("the sign-in screen after setup", () => (formError() ? Promise.reject(new Error(formError())) : !field("confirm") && field("password")));
    // The stored image holds the new manager once the autosave has run.
    const saved = await until("the manager in the stored image", async () => {
      const image = new Uint8Array(await hostBridge.invoke("db_load"));
      return new TextDecoder().decode(image).includes(m.username);
    });
    // The day's snapshot follows the setup (none is taken of the empty shop before it).
    await until("the day's snapshot of the set-up shop", async () => (await hostBridge.invoke("snap_list")).length === 1);
    return { screen, saved };
  }
  fill("username", m.username);
  fill("password", m.password);
  field("password").form.requestSubmit();
  const outcome = await until("the end of sign-in", () => formError() || (!field("password") && "signed in"));
  if (outcome !== "signed in") return { screen, outcome };
  const shown = await until("the signed-in user's name", () => document.querySelector(".user-name"));
  return { screen, outcome, userName: shown.textContent };
`);

describe("database across a restart of the host", () => {
  let session: HostSession;

  beforeAll(async () => {
    session = await openHostSession();
  });
  afterAll(async () => {
    await session?.close();
  });

  it("keeps the manager set up on the first run", async () => {
    const first = await session.launch({ script: pageScript });
    expect(await first.waitForReport(undefined, 60000)).toEqual({ ok: true, result: { screen: "setup", saved: true } });
    await first.stop();
    expect(existsSync(join(session.dataFolder, "qantel.db.enc"))).toBe(true);
    expect(readdirSync(join(session.dataFolder, "snapshots")).filter((f) => /^\d{4}-\d\d-\d\d\.enc$/.test(f))).toHaveLength(1);

    const second = await session.launch({ script: pageScript });
    expect(await second.waitForReport(undefined, 60000)).toEqual({
      ok: true,
      result: { screen: "signin", outcome: "signed in", userName: manager.display },
    });
    await second.stop();
  });
});
