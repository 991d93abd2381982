// The check an image passes before it becomes the shop (a backup, a day
// snapshot, the recovery screen's choice): it brings back data, never code.
// Its schema must be exactly what this program's own schema-making code makes
// for the image's version: the numbered migrations, and the look-up indexes.
// The guard triggers and the registered derived objects are dropped and made
// again. Nothing of the image runs before this check has passed: no trigger
// fires and no view is read, since the check reads only `sqlite_master`.
import { AppError } from "../base/errors";
import { openDatabase } from "./database";
import { isDerivedObject } from "./derived_objects";
import { GUARD_TRIGGERS } from "./guard_triggers";
import { LOOKUP_INDEXES } from "./lookup_indexes";
import { CURRENT_SCHEMA_VERSION, runMigrations } from "./migrations";
import type { Database } from "./types";

interface SchemaObject {
  type: string;
  name: string;
  tbl_name: string;
  sql: string | null;
}

const GUARD_NAMES = new Set(GUARD_TRIGGERS.map((trigger) => trigger.name));
const LOOKUP_NAMES = new Set(LOOKUP_INDEXES.map((index) => index.name));

/** Refuses the image with a reason the message catalogue words (`reasons.<reason>`). */
function refuse(reason: string, params: Record<string, unknown> = {}): never {
  throw new AppError("backup_invalid", { reason, ...params });
}

async function schemaOf(db: Database): Promise<SchemaObject[]> {
  return db.all<SchemaObject>("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name");
}

/** What this program makes for a database of `version`, by name: built once per version on an empty database. */
const references = new Map<number, Promise<Map<string, SchemaObject>>>();

function referenceSchema(version: number): Promise<Map<string, SchemaObject>> {
  let reference = references.get(version);
  if (!reference) {
    reference = (async () => {
      const db = await openDatabase();
      try {
        await runMigrations(db, version, { session: false });
        // Look-up indexes may be in an image of any version that has their table.
        for (const index of LOOKUP_INDEXES) await db.exec(index.sql).catch(() => undefined);
        return new Map((await schemaOf(db)).map((object) => [object.name, object]));
      } finally {
        await db.close();
      }
    })();
    references.set(version, reference);
    reference.catch(() => references.delete(version));
  }
  return reference;
}

const quoted = (name: string) => `"${name.replaceAll('"', '""')}"`;

/** The objects to drop before the image is migrated, once every other object has been found to be the program's own. */
async function objectsToRemake(db: Database): Promise<SchemaObject[]> {
  const objects = await schemaOf(db);
  const migrations = objects.find((object) => object.name === "schema_migrations");
  if (!migrations) refuse("no_schema");
  if (migrations.type !== "table") refuse("changed_object", { object: "schema_migrations" });
  // A table now, and read only once its definition is the program's own.
  const bare = await referenceSchema(0);
  if (migrations.sql !== bare.get("schema_migrations")?.sql) refuse("changed_object", { object: "schema_migrations" });
  const version = (await db.get<{ v: unknown }>("SELECT MAX(version) AS v FROM schema_migrations"))?.v;
  if (typeof version !== "number" || !Number.isSafeInteger(version) || version < 1) refuse("no_schema");
  if (version > CURRENT_SCHEMA_VERSION) refuse("newer_schema", { version });

  const reference = await referenceSchema(version);
  const derivedTables = new Set(objects.filter((o) => o.type === "table" && isDerivedObject(o.name)).map((o) => o.name));
  const remade: SchemaObject[] = [];
  const seen = new Set<string>();
  for (const object of objects) {
    seen.add(object.name);
    if (isDerivedObject(object.name) || derivedTables.has(object.tbl_name)) {
      remade.push(object);
      continue;
    }
    if (object.type === "trigger" && GUARD_NAMES.has(object.name)) {
      remade.push(object);
      continue;
    }
    const own = reference.get(object.name);
    if (!own) refuse("unknown_object", { object: object.name });
    if (own.type !== object.type || own.tbl_name !== object.tbl_name || own.sql !== object.sql) {
      refuse("changed_object", { object: object.name });
    }
  }
  for (const [name, own] of reference) {
    const remadeLater = (own.type === "trigger" && GUARD_NAMES.has(name)) || (own.type === "index" && LOOKUP_NAMES.has(name));
    if (!seen.has(name) && !remadeLater) refuse("missing_object", { object: name });
  }
  return remade;
}

/**
 * Checks `image` on a scratch database and gives the image to store in its
 * place: brought to the current schema, its guard triggers made again, its
 * derived objects left for their owners to make. Fails with "backup_invalid"
 * and a `reason` when the image is damaged, from a newer version, or holds
 * any table, index, view or trigger this program does not make.
 */
export async function checkRestoredImage(image: Uint8Array): Promise<Uint8Array> {
  let scratch: Database | undefined;
  try {
    try {
      scratch = await openDatabase({ data: image });
    } catch {
      refuse("damaged");
    }
    let remade: SchemaObject[];
    try {
      remade = await objectsToRemake(scratch);
    } catch (error) {
      if (error instanceof AppError) throw error;
      refuse("damaged");
    }
    try {
      await scratch.tx(async (q) => {
        // Tables first: a table's own indexes and triggers go with it.
        for (const object of [...remade].sort((a, b) => Number(b.type === "table") - Number(a.type === "table"))) {
          const kind = object.type === "table" ? "TABLE" : object.type === "index" ? "INDEX" : "TRIGGER";
          await q.exec(`DROP ${kind} IF EXISTS ${quoted(object.name)}`);
        }
      });
      await runMigrations(scratch, CURRENT_SCHEMA_VERSION, { session: false });
    } catch {
      refuse("not_migrating");
    }
    const check = await scratch.get<{ quick_check: string }>("PRAGMA quick_check").catch(() => undefined);
    if (check?.quick_check !== "ok") refuse("damaged");
    return await scratch.snapshot();
  } finally {
    await scratch?.close().catch(() => undefined);
  }
}
