// @vitest-environment happy-dom
import { act, cleanup, render, screen, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { useData } from "./app_context";
import { LanguageProvider } from "./language";
import { ToastProvider } from "./toast_host";

function Providers({ children }: { children: ReactNode }) {
  return (
    <LanguageProvider>
      <ToastProvider>{children}</ToastProvider>
    </LanguageProvider>
  );
}

/** A fetch whose answers the test hands out one by one. */
function pending() {
  const calls: { resolve: (v: string) => void; reject: (e: unknown) => void }[] = [];
  const fetch = () => new Promise<string>((resolve, reject) => calls.push({ resolve, reject }));
  return { calls, fetch };
}

function List({ fetch, input }: { fetch: () => Promise<string>; input: number }) {
  const { data, loading } = useData(fetch, [input], "initial");
  return <p data-testid="out">{`${data}|${loading ? "loading" : "idle"}`}</p>;
}

const out = () => screen.getByTestId("out").textContent;

afterEach(() => cleanup());

describe("the data loader", () => {
  it("holds the initial value until the first answer, and fetches again when an input changes", async () => {
    const source = pending();
    const view = render(<List fetch={source.fetch} input={1} />, { wrapper: Providers });
    expect(out()).toBe("initial|loading");
    source.calls[0].resolve("first");
    await waitFor(() => expect(out()).toBe("first|idle"));
    view.rerender(<List fetch={source.fetch} input={2} />);
    expect(source.calls).toHaveLength(2);
    expect(out()).toBe("first|loading");
  });

  it("keeps the last data and shows an error toast on failure", async () => {
    const source = pending();
    const view = render(<List fetch={source.fetch} input={1} />, { wrapper: Providers });
    source.calls[0].resolve("kept");
    await waitFor(() => expect(out()).toBe("kept|idle"));
    view.rerender(<List fetch={source.fetch} input={2} />);
    source.calls[1].reject(Object.assign(new Error("forbidden"), { name: "AppError", code: "forbidden" }));
    await screen.findByText("ليست لديك صلاحية لهذا الإجراء");
    expect(out()).toBe("kept|idle");
  });

  it("drops an answer that arrives after its inputs changed", async () => {
    const source = pending();
    const view = render(<List fetch={source.fetch} input={1} />, { wrapper: Providers });
    view.rerender(<List fetch={source.fetch} input={2} />);
    source.calls[1].resolve("new");
    await waitFor(() => expect(out()).toBe("new|idle"));
    // The stale answer's handlers run and React renders whatever they set.
    await act(async () => source.calls[0].resolve("stale"));
    expect(out()).toBe("new|idle");
  });
});
