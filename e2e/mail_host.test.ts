// The daily summary through the shop's own e-mail account, in the real host
// window, against a real SMTP server (Debian's python3-aiosmtpd) that wants
// STARTTLS on a certificate only this test's CA vouches for (given to the
// test host alone). A wrong app password gives its clear error; the right one
// sends the test e-mail; after a restart the days not yet sent go out oldest
// first, each with that day's figures in both languages.
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openDatabase } from "../web/src/core/db";
import { addDays, formatMoneyWithCurrency } from "../web/src/core/units";
import { ar } from "../web/src/i18n/ar";
import { en } from "../web/src/i18n/en";
import { figuresShop } from "./lib/figures_shop";
import { openHostSession, repoRoot, type HostProcess, type HostSession } from "./lib/host";
import { hostSteps, pageSteps } from "./lib/page_steps";
import { MANAGER } from "./lib/shop_fixture";

const USER = "shop@example.om";
const APP_PASSWORD = "app-pass-1";
const texts = (t: typeof en) => ({
  settings: t.nav.settings,
  mailTab: t.settings.mail,
  host: t.mail_tab.host,
  port: t.mail_tab.port,
  user: t.mail_tab.user,
  from: t.mail_tab.from,
  save: t.common.save,
  saved: t.common.saved,
  password: t.mail_tab.password,
  savePassword: t.mail_tab.save_password,
  sendTest: t.mail_tab.send_test,
  loginFailed: t.errors.mail_login_failed,
  testSent: t.mail_tab.test_sent.split("{{")[0],
  neverSent: t.mail_tab.never_sent,
});

/** The text/plain part of a received message, decoded. */
function plainText(eml: string): string {
  const start = eml.indexOf("Content-Type: text/plain");
  const body = eml.slice(eml.indexOf("\r\n\r\n", start) + 4, eml.indexOf("--qantel-", start));
  return Buffer.from(body.replace(/\s+/g, ""), "base64").toString("utf8");
}

describe("the daily summary by the shop's own e-mail", () => {
  let session: HostSession;
  let app: HostProcess;
  let server: ChildProcess;
  let port = 0;
  const mailbox = () => join(session.root, "mailbox");
  const { step, shot } = hostSteps(() => ({ session, app }));

  beforeAll(async () => {
    session = await openHostSession();
    mkdirSync(mailbox());
    server = spawn("/usr/bin/python3", [join(repoRoot, "host/mail/testing/smtp_server.py"), mailbox(), USER, APP_PASSWORD], {
      stdio: ["pipe", "pipe", "inherit"],
    });
    port = await new Promise<number>((resolve, reject) => {
      server.stdout!.on("data", (chunk: Buffer) => {
        const found = /PORT (\d+)/.exec(chunk.toString());
        if (found) resolve(Number(found[1]));
      });
      server.on("exit", (code) => reject(new Error(`the SMTP server ended (${code})`)));
    });
  }, 60_000);

  afterAll(async () => {
    await app?.stop();
    server?.stdin?.end();
    server?.kill();
    await session?.close();
  });

  it("refuses a wrong app password clearly, sends the test e-mail, then each missed day's summary oldest first", async () => {
    const seed = await figuresShop();
    const days = [addDays(seed.today, -3), addDays(seed.today, -2), addDays(seed.today, -1)];
    const held = await openDatabase({ data: seed.image });
    await held.run("INSERT OR IGNORE INTO app_state (key, value) VALUES ('install_day', ?)", [days[0]!]);
    await held.run("UPDATE app_state SET value = ? WHERE key = 'install_day'", [days[0]!]);
    await held.run(`INSERT INTO settings (key, value) VALUES ('manager_email', '"boss@shop.om"') ON CONFLICT(key) DO UPDATE SET value = excluded.value`);
    const seedFile = join(session.root, "seed.db");
    writeFileSync(seedFile, await held.snapshot());
    await held.close();

    const script = `
if (!sessionStorage.getItem("e2e.stage")) { localStorage.setItem("qantel.lang", "ar"); localStorage.setItem("qantel.help", "0"); }
(() => {
  ${pageSteps(MANAGER)}
  const T = ${JSON.stringify({ ar: texts(ar as unknown as typeof en), en: texts(en) })};
  const toast = (text) => [...document.querySelectorAll(".toast")].find((e) => e.textContent.includes(text));
  const openTab = async (lang) => {
    (await until("the settings entry", () => [...document.querySelectorAll(".nav-item")].find((b) => b.textContent.includes(T[lang].settings)))).click();
    (await until("the e-mail tab", () => [...document.querySelectorAll("[role=tab]")].find((b) => b.textContent === T[lang].mailTab))).click();
    await until("the e-mail tab's form", () => labelled(T[lang].host));
  };
  const press = async (text) => {
    const b = await until("the button " + text, () => { const x = button(text); return x && !x.disabled && x; });
    b.click();
  };
  run({
    async first() {
      await signIn();
      await openTab("ar");
      await pause("tab-ar");
      await english();
      await pause("tab-en");
      type(labelled(T.en.host), "localhost");
      type(labelled(T.en.port), "${port}");
      type(labelled(T.en.user), ${JSON.stringify(USER)});
      type(labelled(T.en.from), ${JSON.stringify(USER)});
      await press(T.en.save);
      await until("saved", () => toast(T.en.saved));
      type(labelled(T.en.password), "wrong-password");
      await press(T.en.savePassword);
      await until("the password kept", () => !labelled(T.en.password).value);
      await press(T.en.sendTest);
      const refused = await until("the refusal", () => toast(T.en.loginFailed), 60000);
      await pause("refused", { toast: refused.textContent });
      type(labelled(T.en.password), ${JSON.stringify(APP_PASSWORD)});
      await press(T.en.savePassword);
      await until("the password kept", () => !labelled(T.en.password).value);
      await press(T.en.sendTest);
      await until("the test e-mail sent", () => toast(T.en.testSent), 60000);
      sessionStorage.setItem("e2e.stage", "second");
      await report({ step: "test-sent" });
      location.reload();
    },
    async second() {
      await signIn();
      await report({ step: "restarted" });
      await openTab("en");
      const line = await until("the last send", () => { const p = document.querySelector(".mail-last"); return p && !p.textContent.includes(T.en.neverSent) && p; }, 90000);
      await pause("last-sent", { line: line.textContent });
    },
  });
})();
`;
    app = await session.launch({ script, env: { QANTEL_TEST_SEED_IMAGE: seedFile, QANTEL_TEST_MAIL_CA: join(mailbox(), "ca.pem") } });
    await step("tab-ar");
    await shot("host-mail-tab-ar");
    await step("tab-en");
    await shot("host-mail-tab-en");
    const refused = await step("refused", 120_000);
    expect(refused.toast).toContain(en.errors.mail_login_failed);
    expect(existsSync(join(mailbox(), "mail-1.eml"))).toBe(false);
    await shot("host-mail-refused-en");
    await step("test-sent", 120_000);
    expect(readFileSync(join(mailbox(), "mail-1.rcpt"), "utf8")).toBe("boss@shop.om");
    expect(plainText(readFileSync(join(mailbox(), "mail-1.eml"), "utf8"))).toContain("test e-mail");

    await step("restarted", 120_000);
    const last = await step("last-sent", 180_000);
    await shot("host-mail-last-sent-en");
    const summaries = readdirSync(mailbox()).filter((f) => /^mail-\d+\.eml$/.test(f)).sort();
    expect(summaries).toHaveLength(1 + days.length);
    for (const [i, day] of days.entries()) {
      const text = plainText(readFileSync(join(mailbox(), `mail-${i + 2}.eml`), "utf8"));
      const figures = (await seed.reports(day, day)).summary;
      expect(text).toContain(day);
      expect(text).toContain(`Net sales: \u2066${formatMoneyWithCurrency(figures.netSales, "en")}\u2069`);
      expect(text).toContain(`Sales: \u2066${figures.invoices}\u2069`);
      expect(text).toContain(`Card: \u2066${formatMoneyWithCurrency(figures.byMethod.card ?? 0, "en")}\u2069`);
      expect(text).toContain(formatMoneyWithCurrency(figures.netSales, "ar"));
    }
    expect(last.line).toContain("Last summary sent");
  }, 600_000);
});
