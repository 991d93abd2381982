// Chromium's fake camera showing one still picture of a code: the code drawn
// by bwip-js on white, made a short y4m video by ffmpeg (Chromium loops it).
import { spawnSync } from "node:child_process";
import { existsSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import bwipjs from "bwip-js/node";

export const canFakeCamera = () => existsSync("/usr/bin/ffmpeg");

/** Writes the video into `dir` and answers Chromium's flags for a camera that shows it. */
export async function fakeCameraOf(code: string, dir: string, bcid: "ean13" | "code128" = "ean13"): Promise<string[]> {
  const png = join(dir, "code.png");
  writeFileSync(png, await bwipjs.toBuffer({ bcid, text: code, scale: 3, height: 22, includetext: true, backgroundcolor: "FFFFFF", padding: 12 }));
  const video = join(dir, "camera.y4m");
  const r = spawnSync(
    "ffmpeg",
    ["-v", "error", "-y", "-loop", "1", "-i", png, "-frames:v", "30", "-vf", "pad=640:480:(ow-iw)/2:(oh-ih)/2:white,format=yuv420p", "-r", "15", video],
    { encoding: "utf8" },
  );
  if (r.status !== 0) throw new Error(`ffmpeg: ${r.stderr}`);
  return ["--use-fake-device-for-media-stream", `--use-file-for-fake-video-capture=${video}`, "--use-fake-ui-for-media-stream"];
}
