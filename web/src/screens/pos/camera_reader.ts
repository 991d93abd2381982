// Reading product codes from a camera's frames: the browser's BarcodeDetector
// where it reads every kind we sell by, else zxing-wasm (its WebAssembly file
// is an asset of the build, fetched from this page's own origin).

/** The kinds of code a shop's goods carry: EAN-13, EAN-8, UPC-A and Code 128. */
const DETECTOR_FORMATS = ["ean_13", "ean_8", "upc_a", "code_128"];
const ZXING_FORMATS = ["EAN13", "EAN8", "UPCA", "Code128"] as const;

/** A camera frame: the video element showing it. */
export type Frame = HTMLVideoElement;

export interface FrameReader {
  /** The codes read from the frame as it is now (none while it shows no code). */
  read(frame: Frame): Promise<string[]>;
}

interface DetectorClass {
  new (options: { formats: string[] }): { detect(source: Frame): Promise<{ rawValue: string }[]> };
  getSupportedFormats?(): Promise<string[]>;
}

/** The browser's own reader, when it reads all our kinds of code. */
async function detectorReader(Detector: DetectorClass | undefined): Promise<FrameReader | null> {
  if (typeof Detector !== "function") return null;
  try {
    const supported = new Set(await (Detector.getSupportedFormats?.() ?? Promise.resolve([])));
    if (!DETECTOR_FORMATS.every((f) => supported.has(f))) return null;
    const detector = new Detector({ formats: DETECTOR_FORMATS });
    return { read: async (frame) => (await detector.detect(frame)).map((d) => d.rawValue).filter(Boolean) };
  } catch {
    return null;
  }
}

async function zxingReader(): Promise<FrameReader> {
  const [{ prepareZXingModule, readBarcodes }, { default: wasmUrl }] = await Promise.all([
    import("zxing-wasm/reader"),
    import("zxing-wasm/reader/zxing_reader.wasm?url"),
  ]);
  prepareZXingModule({
    overrides: { locateFile: (path: string, prefix: string) => (path.endsWith(".wasm") ? wasmUrl : prefix + path) },
    fireImmediately: false,
  });
  const canvas = document.createElement("canvas");
  const context = canvas.getContext("2d", { willReadFrequently: true });
  if (!context) throw new Error("no 2d canvas");
  return {
    read: async (frame) => {
      const width = frame.videoWidth;
      const height = frame.videoHeight;
      if (width === 0 || height === 0) return [];
      if (canvas.width !== width || canvas.height !== height) Object.assign(canvas, { width, height });
      context.drawImage(frame, 0, 0, width, height);
      const results = await readBarcodes(context.getImageData(0, 0, width, height), {
        formats: [...ZXING_FORMATS],
        tryHarder: true,
        maxNumberOfSymbols: 1,
      });
      return results.filter((r) => r.isValid && r.text !== "").map((r) => r.text);
    },
  };
}

/** The reader this browser offers: its BarcodeDetector, else the WebAssembly one. */
export async function frameReader(Detector = (globalThis as { BarcodeDetector?: DetectorClass }).BarcodeDetector): Promise<FrameReader> {
  return (await detectorReader(Detector)) ?? zxingReader();
}

/** How long a code must be out of sight before the camera reads it again. */
export const SAME_CODE_GAP_MS = 1500;

/** What the camera saw so far: when each code was last seen, and the codes of the last read. */
export interface SeenCodes {
  lastSeen: Map<string, number>;
  previous: Set<string>;
}

export const nothingSeen = (): SeenCodes => ({ lastSeen: new Map(), previous: new Set() });

/**
 * A code held in front of the camera is one scan, not one per frame, however
 * slowly frames are read: a code counts again only after a read without it
 * and `SAME_CODE_GAP_MS` since it was last seen. Returns the codes that count.
 */
export function freshCodes(seen: SeenCodes, codes: readonly string[], now: number): string[] {
  const fresh = [...new Set(codes)].filter((code) => {
    const last = seen.lastSeen.get(code);
    return last === undefined || (!seen.previous.has(code) && now - last >= SAME_CODE_GAP_MS);
  });
  for (const code of codes) seen.lastSeen.set(code, now);
  seen.previous = new Set(codes);
  return fresh;
}
