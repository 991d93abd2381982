import { beforeEach, describe, expect, it } from "vitest";
import type { Actor } from "../../core/base";
import type { Database } from "../../core/db";
import type { OpName } from "../../api";
import { openShop } from "../../testing/shop";
import { SETTING_DEFAULTS } from "./settings";

let db: Database;
let manager: Actor;
let cashier: Actor;
let call: (actor: Actor, name: OpName, arg?: unknown) => Promise<unknown>;
const settingAudits = () =>
  db.all<{ user_id: number; diff: string }>("SELECT user_id, diff FROM audit_log WHERE entity = 'settings' ORDER BY id");

beforeEach(async () => {
  const shop = await openShop({ users: [{ username: "mona", role: "manager" }, { username: "sara", role: "cashier" }] });
  ({ db, manager, cashier } = shop);
  call = (actor, name, arg) => shop.call(name, arg, actor);
});

describe("boot and getSettings", () => {
  it("gives every default on a new database, to any signed-in user", async () => {
    const { settings } = (await call(cashier, "boot")) as { settings: Record<string, unknown> };
    expect(settings).toEqual(SETTING_DEFAULTS);
    expect(settings.receipt_width_mm).toBe(80);
    expect(settings.require_shift).toBe(true);
    expect(settings.receipt_footer).toBe("شكراً لزيارتكم");
  });

  it("reads stored values, ignores stored keys that are not settings and fails on broken JSON", async () => {
    await db.exec(`INSERT INTO settings VALUES ('shop_name', '"Souq"'), ('old_key', '1')`);
    const { settings } = (await call(cashier, "boot")) as { settings: Record<string, unknown> };
    expect(settings.shop_name).toBe("Souq");
    expect(settings).not.toHaveProperty("old_key");
    await db.exec(`INSERT INTO settings VALUES ('auto_print', 'not json')`);
    await expect(call(cashier, "boot")).rejects.toThrow(SyntaxError);
  });
});

describe("saveSettings", () => {
  it("stores the patch, returns all settings and audits only real changes", async () => {
    const saved = (await call(manager, "saveSettings", {
      default_vat_bp: 500,
      shop_name: "Souq Muttrah",
      auto_print: true,
      not_a_setting: 5,
      receipt_footer: undefined,
      vat_number: null,
    })) as Record<string, unknown>;
    expect(saved).toMatchObject({ default_vat_bp: 500, shop_name: "Souq Muttrah", auto_print: true });
    expect(saved).not.toHaveProperty("not_a_setting");
    expect(await db.all("SELECT key, value FROM settings ORDER BY key")).toEqual([
      { key: "auto_print", value: "true" },
      { key: "default_vat_bp", value: "500" }, // stored again even though unchanged
      { key: "shop_name", value: '"Souq Muttrah"' },
    ]);
    expect(await settingAudits()).toEqual([
      { user_id: 1, diff: JSON.stringify({ shop_name: ["", "Souq Muttrah"], auto_print: [false, true] }) },
    ]);

    await call(manager, "saveSettings", { default_vat_bp: 500 });
    expect((await settingAudits()).length).toBe(1);
    await call(manager, "saveSettings", { default_vat_bp: 0 });
    expect((await settingAudits())[1].diff).toBe('{"default_vat_bp":[500,0]}');
    await call(manager, "saveSettings", { only_unknown: true });
    expect((await settingAudits()).length).toBe(2);
  });

  it.each([
    [{ receipt_width_mm: 70 }, "invalid"],
    [{ receipt_width_mm: "80" }, "invalid"],
    [{ expiry_alert_days: 0 }, "invalid"],
    [{ expiry_alert_days: 366 }, "invalid"],
    [{ expiry_alert_days: 1.5 }, "invalid"],
    [{ warranty_paper: "Letter" }, "invalid"],
    [{ scanner_min_length: 3 }, "invalid"],
    [{ scanner_max_gap_ms: 0 }, "invalid"],
    [{ scanner_max_gap_ms: 501 }, "invalid"],
    [{ auto_print: "yes" }, "invalid"],
    [{ auto_print: 1 }, "invalid"],
    [{ shop_name: 5 }, "invalid"],
    [{ shop_name: "x".repeat(501) }, "invalid"],
    [{ shop_address: ["a"] }, "invalid"],
    [{ default_vat_bp: 10001 }, "vat_invalid"],
    [{ default_vat_bp: -1 }, "vat_invalid"],
    [{ default_vat_bp: 2.5 }, "vat_invalid"],
    [{ default_vat_bp: Number.NaN }, "vat_invalid"],
    [{ receipt_width_mm: Infinity }, "invalid"],
    [{ expiry_alert_days: Number.NaN }, "invalid"],
    [{ owner_whatsapp: "+968 9123-4567a" }, "phone_invalid"],
    [{ owner_whatsapp: "9".repeat(21) }, "phone_invalid"],
    [{ manager_email: "owner@shop.o" }, "email_invalid"],
    [{ mail_host: "smtp.gmail.com/path" }, "mail_host_invalid"],
    [{ mail_host: "-smtp.example.om" }, "mail_host_invalid"],
    [{ mail_port: 0 }, "mail_port_invalid"],
    [{ mail_port: 65536 }, "mail_port_invalid"],
    [{ mail_security: "none" }, "invalid"],
    [{ mail_user: "shop@example.om\r\nRCPT TO:<x@y.om>" }, "invalid"],
    [{ mail_from: "shop" }, "email_invalid"],
    [{ manager_email: "owner@shop" }, "email_invalid"],
    [{ manager_email: "own er@shop.om" }, "email_invalid"],
    [{ manager_email: "a@b@shop.om" }, "email_invalid"],
    [{ manager_email: "owner@shop.o.m" }, "email_invalid"],
    [{ manager_email: "x".repeat(65) + "@shop.om" }, "email_invalid"],
    // the type rule of every key comes before the rules of the table
    [{ default_vat_bp: 10001, auto_print: "yes" }, "invalid"],
    ["not an object", "invalid"],
    [[1, 2], "invalid"],
    [null, "invalid"],
  ])("refuses %j with %s and saves nothing", async (patch, code) => {
    const partly = typeof patch === "object" && patch !== null && !Array.isArray(patch) ? { shop_name: "kept?", ...patch } : patch;
    await expect(call(manager, "saveSettings", partly)).rejects.toMatchObject({ name: "AppError", code });
    expect(await db.all("SELECT * FROM settings")).toEqual([]);
    expect(await settingAudits()).toEqual([]);
  });

  it.each([
    { owner_whatsapp: "+968 9123-4567" },
    { owner_whatsapp: "" },
    { manager_email: "owner@shop.om" },
    { mail_host: "smtp.gmail.com", mail_port: 465, mail_security: "tls", mail_user: "shop@gmail.com", mail_from: "shop@gmail.com" },
    { manager_email: "o.wner+x@mail.shop.com" },
    { manager_email: "" },
    { receipt_width_mm: 58, warranty_paper: "A4", expiry_alert_days: 365, default_vat_bp: 10000 },
    { shop_name: "x".repeat(500) },
  ])("accepts %j", async (patch) => {
    const saved = await call(manager, "saveSettings", patch);
    expect(saved).toMatchObject(patch);
  });

  it("asks for the permission before looking at the patch", async () => {
    for (const patch of [{ default_vat_bp: 10001 }, "junk", { shop_name: "ok" }]) {
      await expect(call(cashier, "saveSettings", patch)).rejects.toMatchObject({ code: "forbidden" });
    }
    expect(await db.all("SELECT * FROM settings")).toEqual([]);
  });
});

describe("listAudit", () => {
  async function addEntries(n: number) {
    await db.tx(async (q) => {
      for (let i = 0; i < n; i++) {
        await q.run("INSERT INTO audit_log (user_id, action, entity) VALUES (?, 'login', 'user')", [i % 2 ? 1 : null]);
      }
    });
  }

  it("lists newest first with the user name, 200 by default and at most 500", async () => {
    await addEntries(600);
    const all = (await call(manager, "listAudit")) as { id: number; username: string | null }[];
    expect(all.length).toBe(200);
    expect(all[0].id).toBe(601);
    expect(all[1].id).toBe(600);
    expect([all[0].username, all[1].username]).toEqual(["mona", null]);
    expect(((await call(manager, "listAudit", { limit: 1000 })) as unknown[]).length).toBe(500);
    expect(((await call(manager, "listAudit", { limit: -3, offset: 2.5 })) as unknown[]).length).toBe(200);
    const page = (await call(manager, "listAudit", { limit: 10, offset: 595 })) as { id: number; action: string }[];
    expect(page.map((e) => e.id)).toEqual([6, 5, 4, 3, 2, 1]);
    expect(page[5]).toMatchObject({ action: "reset", entity: "balances", user_id: null, username: null });
  });

  it("is for users with audit.view only", async () => {
    await expect(call(cashier, "listAudit", {})).rejects.toMatchObject({ code: "forbidden" });
  });
});
