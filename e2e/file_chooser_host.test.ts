// The chooser behind a page's file field in the real host window: its title
// follows the interface language (GTK has the rest of its words), it carries
// the field's single or multiple choice, and the chosen file reaches the page.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { chooseInFileDialog, dialogWindow, pressInWindow, sh } from "./lib/file_dialog";
import { hostOnlyScript, openHostSession, type HostProcess, type HostSession } from "./lib/host";
import { patient } from "./lib/patience";

const CASES = [
  { lang: "ar", multiple: false, title: "اختر ملفاً" },
  { lang: "en", multiple: true, title: "Select Files" },
  { lang: "en", multiple: false, title: "Select File" },
];

// For each case: the language, then a file field that a key press (a
// person's gesture, without which WebKit opens no chooser) clicks.
const pageScript = hostOnlyScript(`
  const cases = ${JSON.stringify(CASES)};
  const picked = [];
  for (const [i, c] of cases.entries()) {
    await hostBridge.invoke("set_language", { lang: c.lang });
    const input = document.createElement("input");
    input.type = "file";
    input.multiple = c.multiple;
    input.accept = "text/plain";
    document.body.append(input);
    const changed = new Promise((resolve) => input.addEventListener("change", resolve, { once: true }));
    addEventListener("keydown", function onKey(e) {
      if (!(e.ctrlKey && e.shiftKey && e.key === "F12")) return;
      removeEventListener("keydown", onKey, true);
      input.click();
    }, true);
    await hostBridge.invoke("test_report", { step: "field-" + i });
    await changed;
    picked.push(await Promise.all([...input.files].map(async (f) => ({ name: f.name, text: await f.text() }))));
    input.remove();
  }
  return picked;
`);

describe("the host's file chooser", () => {
  let session: HostSession;
  let app: HostProcess;

  beforeAll(async () => {
    session = await openHostSession();
    app = await session.launch({ script: pageScript });
    await session.waitForWindow();
  });

  afterAll(async () => {
    await session?.close();
  });

  it("is titled in the interface language and hands the chosen file to the page", async () => {
    for (const [i, c] of CASES.entries()) {
      await app.waitForReport((r) => r.step === `field-${i}`, patient(120_000));
      const file = join(session.root, `chosen-${i}.txt`);
      writeFileSync(file, `file ${i} in ${c.lang}\n`);
      pressInWindow(session, "ctrl+shift+F12");
      const dialog = await dialogWindow(session);
      await expect.poll(() => sh("xdotool", ["getwindowname", dialog]).trim(), { timeout: patient(20_000) }).toBe(c.title);
      await chooseInFileDialog(session, file, `host-file-chooser-title-${i}-${c.lang}`);
    }
    const done = await app.waitForReport((r) => "ok" in r, patient(60_000));
    expect(done.ok, done.error).toBe(true);
    expect(done.result).toEqual(CASES.map((c, i) => [{ name: `chosen-${i}.txt`, text: `file ${i} in ${c.lang}\n` }]));
  }, 300_000);
});
