// Product categories: listed by name, never deleted.
import type { Query } from "../../core/db";
import { argFields, type OpContext } from "../../core/ops";
import { AppError, writeAudit } from "../../core/base";

export interface CategoryRow {
  id: number;
  name: string;
  name_ar: string | null;
  parent_id: number | null;
}

export function listCategories(q: Query): Promise<CategoryRow[]> {
  return q.all<CategoryRow>("SELECT * FROM categories ORDER BY name, id");
}

export async function saveCategory(ctx: OpContext, arg: unknown): Promise<number> {
  const { q, actor } = ctx;
  const { id, name, name_ar } = argFields(arg);
  const trimmed = typeof name === "string" ? name.trim() : "";
  if (trimmed === "") throw new AppError("name_required");
  const arabic = typeof name_ar === "string" && name_ar.trim() !== "" ? name_ar.trim() : null;
  if (id !== undefined && id !== null) {
    const updated = await q.run("UPDATE categories SET name = ?, name_ar = ? WHERE id = ?", [
      trimmed,
      arabic,
      Number.isSafeInteger(id) ? (id as number) : null,
    ]);
    if (updated.changes === 0) throw new AppError("not_found");
    await writeAudit(q, actor.id, "update", "category", id as number, { name: trimmed });
    return id as number;
  }
  const { lastId } = await q.run("INSERT INTO categories (name, name_ar) VALUES (?, ?)", [trimmed, arabic]);
  await writeAudit(q, actor.id, "create", "category", lastId, { name: trimmed });
  return lastId;
}
