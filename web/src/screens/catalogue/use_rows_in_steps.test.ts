// @vitest-environment happy-dom
import { renderHook, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { useRowsInSteps } from "./use_rows_in_steps";

describe("useRowsInSteps", () => {
  it("gives every row in the end, and a new list from its first slice only", async () => {
    const first = Array.from({ length: 250 }, (_, i) => i);
    const { result, rerender } = renderHook(({ rows }) => useRowsInSteps(rows, 100), { initialProps: { rows: first } });
    expect(result.current).toHaveLength(100);
    await waitFor(() => expect(result.current).toBe(first));

    const second = first.map((n) => n + 1000);
    rerender({ rows: second });
    expect(result.current).toEqual(second.slice(0, 100));
    await waitFor(() => expect(result.current).toBe(second));
  });
});
