// Toasts: short messages stacked at the bottom centre, newest last. Ok toasts
// stay 3 seconds, info and error toasts 6, a toast with a button of its own 8.

export type Tone = "ok" | "info" | "error";

/** A button on the toast ("Show in folder"). */
export interface ToastAction {
  label: string;
  onPress: () => void;
}

export interface Toast {
  id: number;
  text: string;
  tone: Tone;
  action?: ToastAction;
}

export const TOAST_MS: Record<Tone, number> = { ok: 3000, info: 6000, error: 6000 };
export const ACTION_TOAST_MS = 8000;

type Listener = (toasts: readonly Toast[]) => void;

export class ToastStore {
  private toasts: Toast[] = [];
  private nextId = 1;
  private listeners = new Set<Listener>();

  constructor(
    private readonly setTimer: (fn: () => void, ms: number) => unknown = (fn, ms) => setTimeout(fn, ms),
  ) {}

  show(text: string, tone: Tone = "ok", action?: ToastAction): number {
    const id = this.nextId++;
    this.toasts = [...this.toasts, { id, text, tone, ...(action ? { action } : {}) }];
    this.emit();
    this.setTimer(() => this.dismiss(id), action ? ACTION_TOAST_MS : TOAST_MS[tone]);
    return id;
  }

  dismiss(id: number): void {
    const left = this.toasts.filter((toast) => toast.id !== id);
    if (left.length === this.toasts.length) return;
    this.toasts = left;
    this.emit();
  }

  list(): readonly Toast[] {
    return this.toasts;
  }

  subscribe(listener: Listener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private emit(): void {
    for (const listener of this.listeners) listener(this.toasts);
  }
}
