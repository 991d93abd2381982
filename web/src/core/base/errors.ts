// Application errors: a lowercase code the screens translate, and its parameters.

export type ErrorParams = Record<string, unknown>;

export class AppError extends Error {
  readonly code: string;
  readonly params: ErrorParams;

  constructor(code: string, params: ErrorParams = {}) {
    super(code);
    this.name = "AppError";
    this.code = code;
    this.params = params;
  }
}

/**
 * An application error: raised here, or one that crossed a worker or the LAN
 * and kept its name and code.
 */
export function isAppError(error: unknown): error is AppError {
  return (
    error instanceof AppError ||
    (typeof error === "object" &&
      error !== null &&
      (error as { name?: unknown }).name === "AppError" &&
      typeof (error as { code?: unknown }).code === "string")
  );
}

/** Fails with the application error `code` when `condition` is false. */
export function ensure(condition: unknown, code: string, params?: ErrorParams): asserts condition {
  if (!condition) throw new AppError(code, params);
}
