// The numbered schema migrations and their runner. A migration, once
// released, is never edited: a change of schema is a new migration.
import type { Database } from "./types";
import { ensureGuardTriggers } from "./guard_triggers";
import { ensureLookupIndexes } from "./lookup_indexes";
import { guardCompletedInvoices } from "./new_invoices";
import { startSession } from "./session_start";

const NOW = "(strftime('%Y-%m-%dT%H:%M:%fZ','now'))";

const INITIAL_SCHEMA = `
CREATE TABLE users (
  id INTEGER PRIMARY KEY,
  username TEXT UNIQUE NOT NULL COLLATE NOCASE,
  display_name TEXT NOT NULL,
  password_hash TEXT NOT NULL,
  role TEXT NOT NULL CHECK(role IN ('admin','manager','cashier')),
  active INTEGER NOT NULL DEFAULT 1,
  failed_attempts INTEGER NOT NULL DEFAULT 0,
  locked_until TEXT,
  created_at TEXT NOT NULL DEFAULT ${NOW},
  updated_at TEXT NOT NULL DEFAULT ${NOW}
);

CREATE TABLE categories (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  name_ar TEXT,
  parent_id INTEGER REFERENCES categories(id)
);

CREATE TABLE products (
  id INTEGER PRIMARY KEY,
  sku TEXT UNIQUE NOT NULL,
  barcode TEXT UNIQUE,
  name TEXT NOT NULL,
  name_ar TEXT,
  category_id INTEGER REFERENCES categories(id),
  unit TEXT NOT NULL DEFAULT 'pcs',
  price_sell INTEGER NOT NULL CHECK(price_sell >= 0),
  price_cost INTEGER NOT NULL DEFAULT 0 CHECK(price_cost >= 0),
  vat_rate INTEGER NOT NULL DEFAULT 0 CHECK(vat_rate BETWEEN 0 AND 10000),
  stock_qty INTEGER NOT NULL DEFAULT 0,
  low_stock_threshold INTEGER NOT NULL DEFAULT 0,
  active INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL DEFAULT ${NOW},
  updated_at TEXT NOT NULL DEFAULT ${NOW}
);
CREATE INDEX idx_products_name ON products(name);
CREATE INDEX idx_products_name_ar ON products(name_ar);

CREATE TABLE stock_movements (
  id INTEGER PRIMARY KEY,
  product_id INTEGER NOT NULL REFERENCES products(id),
  delta INTEGER NOT NULL,
  reason TEXT NOT NULL CHECK(reason IN ('sale','return','purchase','adjustment','waste','opening')),
  ref_type TEXT,
  ref_id INTEGER,
  user_id INTEGER NOT NULL REFERENCES users(id),
  created_at TEXT NOT NULL DEFAULT ${NOW}
);
CREATE INDEX idx_stock_product ON stock_movements(product_id);

CREATE TABLE customers (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  phone TEXT,
  email TEXT,
  address TEXT,
  balance INTEGER NOT NULL DEFAULT 0,
  active INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL DEFAULT ${NOW}
);

CREATE TABLE suppliers (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  phone TEXT,
  email TEXT,
  address TEXT,
  balance INTEGER NOT NULL DEFAULT 0,
  active INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL DEFAULT ${NOW}
);

CREATE TABLE invoices (
  id INTEGER PRIMARY KEY,
  number TEXT UNIQUE NOT NULL,
  kind TEXT NOT NULL DEFAULT 'sale' CHECK(kind IN ('sale','return')),
  original_invoice_id INTEGER REFERENCES invoices(id),
  customer_id INTEGER REFERENCES customers(id),
  user_id INTEGER NOT NULL REFERENCES users(id),
  subtotal INTEGER NOT NULL,
  discount INTEGER NOT NULL DEFAULT 0,
  vat_total INTEGER NOT NULL,
  total INTEGER NOT NULL,
  paid INTEGER NOT NULL,
  change_given INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL DEFAULT 'completed' CHECK(status IN ('completed','void')),
  notes TEXT,
  created_at TEXT NOT NULL DEFAULT ${NOW}
);
CREATE INDEX idx_invoices_created ON invoices(created_at);
CREATE INDEX idx_invoices_customer ON invoices(customer_id);
CREATE INDEX idx_invoices_original ON invoices(original_invoice_id);

CREATE TABLE invoice_items (
  id INTEGER PRIMARY KEY,
  invoice_id INTEGER NOT NULL REFERENCES invoices(id),
  product_id INTEGER NOT NULL REFERENCES products(id),
  name TEXT NOT NULL,
  qty INTEGER NOT NULL CHECK(qty > 0),
  unit_price INTEGER NOT NULL,
  unit_cost INTEGER NOT NULL DEFAULT 0,
  discount INTEGER NOT NULL DEFAULT 0,
  vat_rate INTEGER NOT NULL DEFAULT 0,
  vat_amount INTEGER NOT NULL DEFAULT 0,
  line_total INTEGER NOT NULL
);
CREATE INDEX idx_items_invoice ON invoice_items(invoice_id);
CREATE INDEX idx_items_product ON invoice_items(product_id);

CREATE TABLE invoice_payments (
  id INTEGER PRIMARY KEY,
  invoice_id INTEGER NOT NULL REFERENCES invoices(id),
  method TEXT NOT NULL CHECK(method IN ('cash','card','mobile','credit')),
  amount INTEGER NOT NULL,
  reference TEXT
);

CREATE TABLE held_carts (
  id INTEGER PRIMARY KEY,
  label TEXT NOT NULL,
  payload TEXT NOT NULL,
  user_id INTEGER NOT NULL REFERENCES users(id),
  created_at TEXT NOT NULL DEFAULT ${NOW}
);

CREATE TABLE customer_payments (
  id INTEGER PRIMARY KEY,
  customer_id INTEGER NOT NULL REFERENCES customers(id),
  amount INTEGER NOT NULL CHECK(amount > 0),
  method TEXT NOT NULL CHECK(method IN ('cash','card','mobile')),
  notes TEXT,
  user_id INTEGER NOT NULL REFERENCES users(id),
  created_at TEXT NOT NULL DEFAULT ${NOW}
);

CREATE TABLE purchases (
  id INTEGER PRIMARY KEY,
  number TEXT UNIQUE NOT NULL,
  supplier_id INTEGER REFERENCES suppliers(id),
  user_id INTEGER NOT NULL REFERENCES users(id),
  total INTEGER NOT NULL,
  paid INTEGER NOT NULL,
  notes TEXT,
  created_at TEXT NOT NULL DEFAULT ${NOW}
);

CREATE TABLE purchase_items (
  id INTEGER PRIMARY KEY,
  purchase_id INTEGER NOT NULL REFERENCES purchases(id),
  product_id INTEGER NOT NULL REFERENCES products(id),
  qty INTEGER NOT NULL CHECK(qty > 0),
  unit_cost INTEGER NOT NULL,
  line_total INTEGER NOT NULL
);

CREATE TABLE supplier_payments (
  id INTEGER PRIMARY KEY,
  supplier_id INTEGER NOT NULL REFERENCES suppliers(id),
  amount INTEGER NOT NULL CHECK(amount > 0),
  method TEXT NOT NULL CHECK(method IN ('cash','card','mobile')),
  notes TEXT,
  user_id INTEGER NOT NULL REFERENCES users(id),
  created_at TEXT NOT NULL DEFAULT ${NOW}
);

CREATE TABLE expenses (
  id INTEGER PRIMARY KEY,
  category TEXT NOT NULL,
  amount INTEGER NOT NULL CHECK(amount > 0),
  notes TEXT,
  user_id INTEGER NOT NULL REFERENCES users(id),
  created_at TEXT NOT NULL DEFAULT ${NOW}
);
CREATE INDEX idx_expenses_created ON expenses(created_at);

CREATE TABLE audit_log (
  id INTEGER PRIMARY KEY,
  user_id INTEGER REFERENCES users(id),
  action TEXT NOT NULL,
  entity TEXT NOT NULL,
  entity_id INTEGER,
  diff TEXT,
  created_at TEXT NOT NULL DEFAULT ${NOW}
);
CREATE INDEX idx_audit_entity ON audit_log(entity, entity_id);

CREATE TABLE app_state (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE sequences (name TEXT PRIMARY KEY, value INTEGER NOT NULL);

CREATE TRIGGER audit_log_no_update BEFORE UPDATE ON audit_log
BEGIN SELECT RAISE(ABORT, 'audit_log is append-only'); END;
CREATE TRIGGER audit_log_no_delete BEFORE DELETE ON audit_log
BEGIN SELECT RAISE(ABORT, 'audit_log is append-only'); END;

CREATE TRIGGER invoices_immutable BEFORE UPDATE ON invoices
WHEN NOT (OLD.status = 'completed' AND NEW.status = 'void' AND NEW.total = OLD.total
          AND NEW.paid = OLD.paid AND NEW.number = OLD.number)
BEGIN SELECT RAISE(ABORT, 'invoices are immutable'); END;
CREATE TRIGGER invoices_no_delete BEFORE DELETE ON invoices
BEGIN SELECT RAISE(ABORT, 'invoices cannot be deleted'); END;
CREATE TRIGGER invoice_items_immutable BEFORE UPDATE ON invoice_items
BEGIN SELECT RAISE(ABORT, 'invoice items are immutable'); END;
CREATE TRIGGER invoice_items_no_delete BEFORE DELETE ON invoice_items
BEGIN SELECT RAISE(ABORT, 'invoice items cannot be deleted'); END;
`;

const SHIFTS = `
CREATE TABLE shifts (
  id INTEGER PRIMARY KEY,
  opened_by INTEGER NOT NULL REFERENCES users(id),
  opened_at TEXT NOT NULL,
  opening_float INTEGER NOT NULL CHECK(opening_float >= 0),
  closed_by INTEGER REFERENCES users(id),
  closed_at TEXT,
  expected_cash INTEGER,
  counted_cash INTEGER CHECK(counted_cash IS NULL OR counted_cash >= 0),
  summary TEXT,
  notes TEXT
);
CREATE INDEX idx_shifts_opened ON shifts(opened_at);

CREATE TRIGGER shifts_one_open BEFORE INSERT ON shifts
WHEN EXISTS (SELECT 1 FROM shifts WHERE closed_at IS NULL)
BEGIN SELECT RAISE(ABORT, 'shift already open'); END;
CREATE TRIGGER shifts_closed_immutable BEFORE UPDATE ON shifts
WHEN OLD.closed_at IS NOT NULL
BEGIN SELECT RAISE(ABORT, 'shift is closed'); END;
CREATE TRIGGER shifts_no_delete BEFORE DELETE ON shifts
BEGIN SELECT RAISE(ABORT, 'shifts cannot be deleted'); END;
`;

const SHIFT_PER_USER = `
DROP TRIGGER shifts_one_open;
CREATE TRIGGER shifts_one_open BEFORE INSERT ON shifts
WHEN EXISTS (SELECT 1 FROM shifts WHERE closed_at IS NULL AND opened_by = NEW.opened_by)
BEGIN SELECT RAISE(ABORT, 'shift already open'); END;
`;

const DEVICES = `
CREATE TABLE devices (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL CHECK (length(name) BETWEEN 1 AND 40),
  token_hash TEXT NOT NULL UNIQUE,
  created_at TEXT NOT NULL,
  last_seen TEXT,
  revoked_at TEXT
);
`;

const BATCH_EXPIRY = `
ALTER TABLE purchase_items ADD COLUMN expiry TEXT
  CHECK (expiry IS NULL OR expiry GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]');
CREATE INDEX idx_purchase_items_expiry ON purchase_items(product_id) WHERE expiry IS NOT NULL;
`;

const WARRANTY = `
ALTER TABLE products ADD COLUMN warranty_months INTEGER NOT NULL DEFAULT 0
  CHECK (warranty_months BETWEEN 0 AND 600);
ALTER TABLE invoice_items ADD COLUMN warranty_months INTEGER NOT NULL DEFAULT 0;
`;

const PRODUCT_IMAGE = `
ALTER TABLE products ADD COLUMN image TEXT NOT NULL DEFAULT '' CHECK (length(image) <= 200000);
`;

const CREDIT_REMOVED = `
UPDATE customers SET balance = 0 WHERE balance <> 0;
UPDATE suppliers SET balance = 0 WHERE balance <> 0;
UPDATE purchases SET paid = total WHERE paid < total;
INSERT INTO audit_log (user_id, action, entity, entity_id, diff)
  VALUES (NULL, 'reset', 'balances', NULL, '{"reason":"credit removed"}');
`;

// A return line names the sale line it came from, so that the return that
// empties a line can take exactly what the earlier returns left of it.
const RETURN_SOURCE_LINE = `
ALTER TABLE invoice_items ADD COLUMN sale_item_id INTEGER REFERENCES invoice_items(id);
`;

// A creating operation called again with its request key answers what the
// first call created: the key, who sent it, for which operation and argument,
// and the result, kept at least a day.
const REQUEST_KEYS = `
CREATE TABLE request_keys (
  request_key TEXT PRIMARY KEY,
  operation TEXT NOT NULL,
  fingerprint TEXT NOT NULL,
  user_id INTEGER NOT NULL,
  result TEXT,
  created_at TEXT NOT NULL
) WITHOUT ROWID;
CREATE INDEX idx_request_keys_created ON request_keys(created_at);
`;

// Cash put into or taken out of a shift's drawer besides sales (change brought
// in, a delivery paid from the till), and the expense such a pay-out may be.
const DRAWER_MOVES = `
CREATE TABLE drawer_moves (
  id INTEGER PRIMARY KEY,
  shift_id INTEGER NOT NULL REFERENCES shifts(id),
  user_id INTEGER NOT NULL REFERENCES users(id),
  direction TEXT NOT NULL CHECK (direction IN ('in','out')),
  amount INTEGER NOT NULL CHECK (amount > 0),
  reason TEXT NOT NULL CHECK (length(reason) BETWEEN 1 AND 200),
  created_at TEXT NOT NULL
);
CREATE INDEX idx_drawer_moves_shift ON drawer_moves(shift_id);
CREATE INDEX idx_drawer_moves_created ON drawer_moves(created_at);
CREATE TRIGGER drawer_moves_own_open_shift BEFORE INSERT ON drawer_moves
WHEN NOT EXISTS (SELECT 1 FROM shifts WHERE id = NEW.shift_id AND opened_by = NEW.user_id AND closed_at IS NULL)
BEGIN SELECT RAISE(ABORT, 'shift is closed'); END;
CREATE TRIGGER drawer_moves_immutable BEFORE UPDATE ON drawer_moves
BEGIN SELECT RAISE(ABORT, 'drawer moves are immutable'); END;
CREATE TRIGGER drawer_moves_no_delete BEFORE DELETE ON drawer_moves
BEGIN SELECT RAISE(ABORT, 'drawer moves cannot be deleted'); END;
ALTER TABLE expenses ADD COLUMN drawer_move_id INTEGER REFERENCES drawer_moves(id);
`;

// A sale line keeps the product's English name beside the one it prints by
// default (Arabic first); lines written before have none.
const LINE_ENGLISH_NAME = `
ALTER TABLE invoice_items ADD COLUMN name_en TEXT;
`;

// The item code a label scale prints for a product (a weighed product's
// number on the scale), unique among products.
const SCALE_CODE = `
ALTER TABLE products ADD COLUMN scale_code TEXT;
CREATE UNIQUE INDEX idx_products_scale_code ON products(scale_code);
`;

export interface Migration {
  version: number;
  sql: string;
}

export const MIGRATIONS: readonly Migration[] = [
  { version: 1, sql: INITIAL_SCHEMA },
  { version: 2, sql: SHIFTS },
  { version: 3, sql: SHIFT_PER_USER },
  { version: 4, sql: DEVICES },
  { version: 5, sql: BATCH_EXPIRY },
  { version: 6, sql: WARRANTY },
  { version: 7, sql: PRODUCT_IMAGE },
  { version: 8, sql: CREDIT_REMOVED },
  { version: 9, sql: RETURN_SOURCE_LINE },
  { version: 10, sql: REQUEST_KEYS },
  { version: 11, sql: DRAWER_MOVES },
  { version: 12, sql: LINE_ENGLISH_NAME },
  { version: 13, sql: SCALE_CODE },
];

export const CURRENT_SCHEMA_VERSION = MIGRATIONS[MIGRATIONS.length - 1].version;

export interface MigrationOptions {
  /** Start the session's derived in-memory work once current (default true); a copy that is only checked needs none. */
  session?: boolean;
}

/**
 * Brings the database up to the newest schema, one transaction per migration,
 * and returns the version now in force. `upTo` stops early (used to build
 * images of older versions).
 */
export async function runMigrations(
  db: Database,
  upTo: number = CURRENT_SCHEMA_VERSION,
  { session = true }: MigrationOptions = {},
): Promise<number> {
  await db.exec(
    "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, applied_at TEXT NOT NULL DEFAULT (datetime('now')))",
  );
  const row = await db.get<{ v: number | null }>("SELECT MAX(version) AS v FROM schema_migrations");
  let current = row?.v ?? 0;
  for (const migration of MIGRATIONS) {
    if (migration.version <= current || migration.version > upTo) continue;
    await db.tx(async (q) => {
      await q.exec(migration.sql);
      await q.run("INSERT INTO schema_migrations(version) VALUES (?)", [migration.version]);
    });
    current = migration.version;
  }
  if (current === CURRENT_SCHEMA_VERSION) {
    await ensureLookupIndexes(db);
    await ensureGuardTriggers(db);
    await guardCompletedInvoices(db);
    if (session) startSession(db);
  }
  return current;
}
