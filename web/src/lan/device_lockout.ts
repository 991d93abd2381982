// Failed sign-ins on LAN devices, counted per device and user in this page's
// memory. Five in a row lock that user on that device alone, for as long as
// the main station's own lockout lasts: a paired device can never lock a
// user out of the main station or of another device.
import type { FailureState, SignInFailures } from "../services/users";

const NONE: FailureState = { failed: 0, lockedUntil: null };

export class DeviceLockout {
  private readonly states = new Map<string, FailureState>();

  /** The count and lock of sign-ins from this device. */
  of(deviceId: number): SignInFailures {
    const key = (userId: number) => `${deviceId}:${userId}`;
    return {
      read: (user) => this.states.get(key(user.id)) ?? NONE,
      write: async (_q, userId, state) => {
        if (state.failed === 0 && state.lockedUntil === null) this.states.delete(key(userId));
        else this.states.set(key(userId), state);
      },
      where: { device: deviceId },
    };
  }

  /** Forgets an unpaired device's counts. */
  forget(deviceId: number): void {
    for (const key of this.states.keys()) if (key.startsWith(`${deviceId}:`)) this.states.delete(key);
  }
}
