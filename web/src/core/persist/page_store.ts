// The page's own store: the backend is chosen once per page load, and each
// backend is its own module, loaded only where it is used.
import type { Actor } from "../base";
import type { Database } from "../db/types";
import { ApplicationStore } from "./application_store";
import type { KeptFiles, SnapshotEntry } from "./backend";
import { hostBridge } from "./host_bridge";

let pageStore: Promise<ApplicationStore> | undefined;

async function chooseStore(): Promise<ApplicationStore> {
  const bridge = hostBridge();
  if (bridge) {
    const { createHostBackend } = await import("./host_backend");
    const store = new ApplicationStore(createHostBackend(bridge));
    // What the host awaits before it stops: the changes still on their way.
    (globalThis as { qantelJournalIdle?: () => Promise<void> }).qantelJournalIdle = () => store.journalIdle();
    return store;
  }
  const { createBrowserBackend } = await import("./browser_backend");
  return new ApplicationStore(createBrowserBackend(globalThis.indexedDB));
}

function store(): Promise<ApplicationStore> {
  pageStore ??= chooseStore();
  return pageStore;
}

let early: Promise<Database> | undefined;

/**
 * Starts opening the database at once, before the first screen is drawn; the
 * next `openApplicationDatabase` takes over this attempt (and its failure).
 */
export function openApplicationDatabaseEarly(): void {
  early ??= store().then((s) => s.open());
  early.catch(() => undefined);
}

export async function openApplicationDatabase(): Promise<Database> {
  if (early) {
    const attempt = early;
    early = undefined;
    return attempt;
  }
  return (await store()).open();
}

/** `actor`: whoever restores; null when nobody is signed in (first-run setup). */
export async function restoreDatabase(image: Uint8Array, actor: Actor | null): Promise<void> {
  return (await store()).restore(image, actor);
}

export async function recoverDatabase(image: Uint8Array): Promise<KeptFiles> {
  return (await store()).recover(image);
}

/** Whether saves keep failing, now and at every change; gives the unsubscribe. */
export async function watchSaves(watcher: (failing: boolean) => void): Promise<() => void> {
  return (await store()).watchSaves(watcher);
}

/** What the start could not bring back from the host's files, if anything. */
export async function lostAtStart(): Promise<ReturnType<ApplicationStore["lostAtStart"]>> {
  return (await store()).lostAtStart();
}

export async function listSnapshots(): Promise<SnapshotEntry[]> {
  return (await store()).listSnapshots();
}

export async function loadSnapshot(day: string): Promise<Uint8Array | undefined> {
  return (await store()).loadSnapshot(day);
}
