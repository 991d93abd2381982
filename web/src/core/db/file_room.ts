// Room for the database file to grow in. The engine keeps the file in one
// array, made at load as a copy exactly the image's length; a write past its
// end copies the whole file into an array an eighth larger (100+ ms at
// 100 MB, inside whichever commit crossed the end, and again after every
// further eighth). The image is handed over in a view whose copy is made
// larger: the engine's own copy at load then reserves the room, and growing
// into it copies nothing.

/** Room kept past the image: a quarter of it, and never less than this. */
const MIN_ROOM_BYTES = 8 * 1024 * 1024;

export function roomFor(length: number): number {
  return Math.max(Math.ceil(length / 4), MIN_ROOM_BYTES);
}

/**
 * The image as a view that the engine's load copies into an array `room`
 * bytes longer than the image. `made` sees that array (for tests).
 */
export function withRoom(
  image: Uint8Array,
  room = roomFor(image.length),
  made?: (array: Uint8Array) => void,
): Uint8Array {
  // A typed array's copy (slice) is made by its species: this one gives an
  // array longer than asked, of which the copy fills the start.
  function Roomy(...args: unknown[]): Uint8Array {
    if (args.length === 1 && typeof args[0] === "number") {
      let array: Uint8Array;
      try {
        array = new Uint8Array(args[0] + room);
      } catch {
        array = new Uint8Array(args[0]); // no memory for the room: the file as it is
      }
      made?.(array);
      return array;
    }
    return new Uint8Array(...(args as [ArrayBuffer, number, number]));
  }
  const view = new Uint8Array(image.buffer, image.byteOffset, image.length);
  Object.defineProperty(view, "constructor", { value: { [Symbol.species]: Roomy } });
  return view;
}
