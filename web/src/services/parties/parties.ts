// Customers and suppliers: one set of functions over two tables of the same shape.
import { AppError, ensure, writeAudit } from "../../core/base";
import type { Query } from "../../core/db/types";
import type { OpContext } from "../../core/ops/types";
import { containsSql, searchText } from "../catalog";

export type PartyKind = "customer" | "supplier";

export interface PartyRow {
  id: number;
  name: string;
  phone: string | null;
  email: string | null;
  address: string | null;
  balance: number;
  active: number;
}

export interface PartyFilter {
  search?: unknown;
  withBalance?: unknown;
  includeInactive?: unknown;
}

const TABLES: Record<PartyKind, string> = { customer: "customers", supplier: "suppliers" };
const PARTY_COLUMNS = "id, name, phone, email, address, balance, active";
const LIST_LIMIT = 1000;

const PHONE = /^[+0-9][0-9 -]{5,19}$/;
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

/** The kind of a request; anything but "customer" or "supplier" is "invalid". */
export function partyKind(kind: unknown): PartyKind {
  if (kind !== "customer" && kind !== "supplier") throw new AppError("invalid");
  return kind;
}

/** Listing customers is part of selling; suppliers belong to purchasing. */
interface PartyValues {
  name: string;
  phone: string | null;
  email: string | null;
  address: string | null;
}

function trimmedOrNull(value: unknown): string | null {
  if (value === null || value === undefined) return null;
  const text = String(value).trim();
  return text === "" ? null : text;
}

/** Checks a party input and returns its stored form: trimmed, empty as NULL. */
export function validateParty(input: unknown): PartyValues {
  const src = (input ?? {}) as Record<string, unknown>;
  const name = trimmedOrNull(src.name);
  ensure(name !== null, "name_required");
  const phone = trimmedOrNull(src.phone);
  ensure(phone === null || PHONE.test(phone), "phone_invalid");
  const email = trimmedOrNull(src.email);
  ensure(email === null || EMAIL.test(email), "email_invalid");
  return { name, phone, email, address: trimmedOrNull(src.address) };
}

export async function listParties(q: Query, kind: PartyKind, f: PartyFilter = {}): Promise<PartyRow[]> {
  const where: string[] = [];
  const params: string[] = [];
  if (!f.includeInactive) where.push("active = 1");
  if (f.withBalance) where.push("balance <> 0");
  const search = searchText(f.search);
  if (search === null) return [];
  if (search !== "") {
    // A search with Arabic matches across the spellings of names, and Arabic-Indic digits in phones.
    const found = containsSql(["name", "phone"], search);
    where.push(`(${found.sql})`);
    params.push(...found.params);
  }
  const sql =
    `SELECT ${PARTY_COLUMNS} FROM ${TABLES[kind]}` +
    (where.length ? ` WHERE ${where.join(" AND ")}` : "") +
    ` ORDER BY name, id LIMIT ${LIST_LIMIT}`;
  return q.all<PartyRow>(sql, params);
}

/** Creates or updates a party after the caller's permission check; returns its id. */
export async function writeParty(ctx: OpContext, kind: PartyKind, input: unknown): Promise<number> {
  const values = validateParty(input);
  const table = TABLES[kind];
  const id = (input as { id?: unknown } | null)?.id;
  if (id !== undefined && id !== null) {
    const old = Number.isSafeInteger(id)
      ? await ctx.q.get<PartyValues>(`SELECT name, phone, email, address FROM ${table} WHERE id = ?`, [id as number])
      : undefined;
    ensure(old, "not_found");
    await ctx.q.run(`UPDATE ${table} SET name = ?, phone = ?, email = ?, address = ? WHERE id = ?`, [
      values.name,
      values.phone,
      values.email,
      values.address,
      id as number,
    ]);
    const diff: Record<string, [string | null, string | null]> = {};
    for (const key of ["name", "phone", "email", "address"] as const) {
      if (old[key] !== values[key]) diff[key] = [old[key], values[key]];
    }
    await writeAudit(ctx.q, ctx.actor.id, "update", kind, id as number, diff);
    return id as number;
  }
  const { lastId } = await ctx.q.run(`INSERT INTO ${table} (name, phone, email, address) VALUES (?, ?, ?, ?)`, [
    values.name,
    values.phone,
    values.email,
    values.address,
  ]);
  await writeAudit(ctx.q, ctx.actor.id, "create", kind, lastId, { name: values.name });
  return lastId;
}

export async function saveParty(ctx: OpContext, kind: PartyKind, input: unknown): Promise<number> {
  return writeParty(ctx, kind, input);
}

export async function setPartyActive(ctx: OpContext, kind: PartyKind, id: unknown, active: unknown): Promise<void> {
  ensure(Number.isSafeInteger(id), "invalid");
  const flag = active ? 1 : 0;
  await ctx.q.run(`UPDATE ${TABLES[kind]} SET active = ? WHERE id = ?`, [flag, id as number]);
  const requested = typeof active === "boolean" || typeof active === "number" ? active : flag;
  await writeAudit(ctx.q, ctx.actor.id, flag ? "update" : "delete", kind, id as number, { active: requested });
}

export interface ImportRow {
  row: unknown;
  data: unknown;
}

export interface ImportResult {
  created: number;
  /** By row: the error code, and the field it concerns when one does. */
  errors: { row: unknown; message: string; field?: string }[];
}

/** The field of the sheet each refusal concerns, so the screen can name its column. */
const FIELD_OF_CODE: Record<string, string> = { name_required: "name", phone_invalid: "phone", email_invalid: "email" };

/**
 * Adds every row as a new customer. A failing row is reported and rolled back
 * on its own savepoint, so the rows before and after it still count.
 */
export async function importCustomers(ctx: OpContext, rows: unknown): Promise<ImportResult> {
  ensure(Array.isArray(rows), "invalid");
  const result: ImportResult = { created: 0, errors: [] };
  for (const item of rows as ImportRow[]) {
    const data = { ...((item?.data ?? {}) as Record<string, unknown>) };
    delete data.id; // import only ever creates
    await ctx.q.exec("SAVEPOINT import_row");
    try {
      await writeParty(ctx, "customer", data);
      await ctx.q.exec("RELEASE import_row");
      result.created += 1;
    } catch (e) {
      await ctx.q.exec("ROLLBACK TO import_row; RELEASE import_row");
      const message = e instanceof AppError ? e.code : e instanceof Error ? e.message : String(e);
      const field = FIELD_OF_CODE[message];
      result.errors.push(field ? { row: item?.row ?? null, message, field } : { row: item?.row ?? null, message });
    }
  }
  return result;
}
