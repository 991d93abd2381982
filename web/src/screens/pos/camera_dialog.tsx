// The device's camera as a scanner: the back camera's picture, read a few
// times a second; each code read goes where a scanner's code goes.
import { useEffect, useRef, useState } from "react";
import { Dialog } from "../../shell/dialog";
import { FormError, Spinner } from "../../shell/form_parts";
import { useTexts } from "../../shell/language";
import { frameReader, freshCodes, nothingSeen } from "./camera_reader";

/** Time between two reads: enough for a tablet to keep its picture smooth. */
const READ_EVERY_MS = 150;

type Problem = "camera_denied" | "camera_none" | null;

/** Whether this page may ask for a camera (a secure page with media devices). */
export function cameraAvailable(): boolean {
  return typeof window !== "undefined" && window.isSecureContext && typeof navigator.mediaDevices?.getUserMedia === "function";
}

export function CameraDialog({ onCode, onClose }: { onCode: (code: string) => void; onClose: () => void }) {
  const { t } = useTexts();
  const video = useRef<HTMLVideoElement>(null);
  const [problem, setProblem] = useState<Problem>(null);
  const [ready, setReady] = useState(false);
  const [last, setLast] = useState<string | null>(null);
  const latest = useRef(onCode);
  latest.current = onCode;

  useEffect(() => {
    let stopped = false;
    let stream: MediaStream | null = null;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const seen = nothingSeen();
    (async () => {
      try {
        stream = await navigator.mediaDevices.getUserMedia({ video: { facingMode: { ideal: "environment" } }, audio: false });
      } catch (err) {
        const name = (err as { name?: string }).name;
        if (!stopped) setProblem(name === "NotAllowedError" || name === "SecurityError" ? "camera_denied" : "camera_none");
        return;
      }
      if (stopped) return stream.getTracks().forEach((track) => track.stop());
      const el = video.current!;
      el.srcObject = stream;
      await el.play().catch(() => {});
      const reader = await frameReader();
      if (stopped) return;
      setReady(true);
      const tick = async () => {
        if (stopped) return;
        try {
          for (const code of freshCodes(seen, await reader.read(el), Date.now())) {
            setLast(code);
            latest.current(code);
          }
        } catch (err) {
          console.error(err);
        }
        if (!stopped) timer = setTimeout(() => void tick(), READ_EVERY_MS);
      };
      void tick();
    })().catch((err: unknown) => {
      console.error(err);
      if (!stopped) setProblem("camera_none");
    });
    return () => {
      stopped = true;
      clearTimeout(timer);
      stream?.getTracks().forEach((track) => track.stop());
    };
  }, []);

  return (
    <Dialog
      title={t("pos.camera_title")}
      onClose={onClose}
      footer={
        <button type="button" className="btn-ghost" data-autofocus onClick={onClose}>
          {t("common.close")}
        </button>
      }
    >
      <div className="camera-view" aria-busy={!ready && !problem}>
        <video ref={video} className="camera-video" muted playsInline aria-label={t("pos.camera_title")} />
        {!ready && !problem && <Spinner />}
      </div>
      <FormError>{problem && t(`pos.${problem}`)}</FormError>
      {!problem && (
        <p className="camera-hint" role="status">
          {last ? t("pos.camera_read", { code: `\u2066${last}\u2069` }) : t("pos.camera_hint")}
        </p>
      )}
    </Dialog>
  );
}
