// The toast stack at the bottom centre, announced politely to screen readers.
import { createContext, useCallback, useContext, useEffect, useState, type ReactNode } from "react";
import { ToastStore, type Toast, type ToastAction, type Tone } from "./toasts";

export type ShowToast = (text: string, tone?: Tone, action?: ToastAction) => void;

const ToastContext = createContext<ToastStore | null>(null);

export function ToastProvider({ children }: { children: ReactNode }) {
  const [store] = useState(() => new ToastStore());
  return (
    <ToastContext.Provider value={store}>
      {children}
      <ToastStack store={store} />
    </ToastContext.Provider>
  );
}

function ToastStack({ store }: { store: ToastStore }) {
  const [toasts, setToasts] = useState<readonly Toast[]>(store.list());
  useEffect(() => store.subscribe(setToasts), [store]);
  return (
    <div className="toasts no-print" role="status" aria-live="polite">
      {toasts.map((toast) => (
        <div key={toast.id} className={`toast toast-${toast.tone}`} onClick={() => store.dismiss(toast.id)}>
          <span dir="auto">{toast.text}</span>
          {toast.action && (
            <button
              type="button"
              className="toast-action"
              onClick={(event) => {
                event.stopPropagation();
                store.dismiss(toast.id);
                toast.action!.onPress();
              }}
            >
              {toast.action.label}
            </button>
          )}
        </div>
      ))}
    </div>
  );
}

export function useToast(): ShowToast {
  const store = useContext(ToastContext);
  if (!store) throw new Error("useToast outside ToastProvider");
  return useCallback<ShowToast>((text, tone, action) => void store.show(text, tone ?? "ok", action), [store]);
}
