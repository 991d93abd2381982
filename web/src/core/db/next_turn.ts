// Yields one turn of the event loop, so that what waits (a click, a sale, a
// frame) runs between the slices of a background build. A message on a
// channel rather than setTimeout(0): browsers clamp nested timers to 4 ms,
// which over a build of a thousand slices leaves the database idle for
// seconds.
interface Port {
  onmessage: (() => void) | null;
  postMessage(message: null): void;
  /** Node only: whether the port keeps the process alive. */
  ref?(): void;
  unref?(): void;
}

let ports: { receiver: Port; sender: Port } | undefined;
const waiting: (() => void)[] = [];

export function nextTurn(next: () => void): void {
  if (typeof MessageChannel === "undefined") {
    setTimeout(next, 0);
    return;
  }
  if (!ports) {
    const channel = new MessageChannel();
    ports = { receiver: channel.port1 as unknown as Port, sender: channel.port2 as unknown as Port };
    const { receiver } = ports;
    receiver.onmessage = () => {
      const due = waiting.shift();
      // In Node an idle port would keep the process alive.
      if (waiting.length === 0) receiver.unref?.();
      due?.();
    };
  }
  waiting.push(next);
  ports.receiver.ref?.();
  ports.sender.postMessage(null);
}
