// What every screen reads after sign-in, the operation runner and the data loader.
import { createContext, useCallback, useContext, useEffect, useRef, useState, type DependencyList } from "react";
import type { Actor } from "../core/base/roles";
import type { Api, Settings } from "../api";
import type { Lang } from "../i18n";
import type { Permission } from "../core/base";
import { useTexts } from "./language";
import { useToast } from "./toast_host";

export type { Settings };

export interface AppContextValue {
  api: Api;
  clock: () => Date;
  /** The signed-in user as the main station last read it: a changed role shows at the next call. */
  user: Actor;
  settings: Settings;
  /** Raised after every successful operation run through `run`. */
  version: number;
  refresh: () => Promise<void>;
  /** Runs an operation; on failure shows the error toast and gives undefined, never throws. */
  run: <T>(operation: (api: Api) => Promise<T>, okText?: string) => Promise<T | undefined>;
  errText: (err: unknown) => string;
  lang: Lang;
  can: (permission: Permission | string) => boolean;
  logout: () => void;
}

export const AppContext = createContext<AppContextValue | null>(null);

export function useApp(): AppContextValue {
  const app = useContext(AppContext);
  if (!app) throw new Error("useApp outside AppContext");
  return app;
}

/** The runner of `AppContext.run`, bound to one signed-in session. */
export function useRunner(api: Api, bump: () => void, refresh: () => Promise<void>) {
  const toast = useToast();
  const { errText } = useTexts();
  return useCallback(
    async <T,>(operation: (api: Api) => Promise<T>, okText?: string): Promise<T | undefined> => {
      let result: T;
      try {
        result = await operation(api);
      } catch (err) {
        toast(errText(err), "error");
        return undefined;
      }
      bump();
      try {
        await refresh();
      } catch {
        // The operation itself succeeded; the next minute's refresh tries again.
      }
      if (okText) toast(okText, "ok");
      return result;
    },
    [api, bump, refresh, toast, errText],
  );
}

/**
 * Loads a screen's data: fetches when shown, when an input changes and on
 * reload; keeps the last data on failure; drops answers for a screen that is gone.
 */
export function useData<T>(fetch: () => Promise<T>, inputs: DependencyList, initial: T) {
  const toast = useToast();
  const { errText } = useTexts();
  const [data, setData] = useState<T>(initial);
  const [loading, setLoading] = useState(false);
  const [tick, setTick] = useState(0);
  const fetchRef = useRef(fetch);
  fetchRef.current = fetch;

  useEffect(() => {
    let live = true;
    setLoading(true);
    fetchRef.current().then(
      (value) => {
        if (!live) return;
        setData(value);
        setLoading(false);
      },
      (err: unknown) => {
        if (!live) return;
        toast(errText(err), "error");
        setLoading(false);
      },
    );
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [...inputs, tick]);

  const reload = useCallback(() => setTick((n) => n + 1), []);
  return { data, reload, loading };
}
