// A product photo for the sales tiles: at most 320 px on its long side, on
// white, as a JPEG data URL.
import { AppError } from "../../api";

export const PHOTO_LONG_SIDE = 320;
export const PHOTO_QUALITY = 0.82;

/** Scaled so the longer side is at most `max` (never enlarged, at least 1 px each way). */
export function photoSize(width: number, height: number, max = PHOTO_LONG_SIDE): { width: number; height: number } {
  const scale = Math.min(1, max / Math.max(width, height));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

function decode(bytes: Uint8Array): Promise<HTMLImageElement> {
  const url = URL.createObjectURL(new Blob([bytes as BlobPart]));
  const image = new Image();
  image.src = url;
  return image.decode().then(
    () => image,
    () => {
      throw new AppError("image_invalid");
    },
  ).finally(() => URL.revokeObjectURL(url));
}

export async function photoDataUrl(bytes: Uint8Array): Promise<string> {
  const image = await decode(bytes);
  if (!image.naturalWidth || !image.naturalHeight) throw new AppError("image_invalid");
  const { width, height } = photoSize(image.naturalWidth, image.naturalHeight);
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext("2d");
  if (!context) throw new AppError("image_invalid");
  // JPEG has no transparency: a transparent PNG would turn black without it.
  context.fillStyle = "#ffffff";
  context.fillRect(0, 0, width, height);
  context.drawImage(image, 0, 0, width, height);
  return canvas.toDataURL("image/jpeg", PHOTO_QUALITY);
}
