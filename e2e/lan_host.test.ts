// The real host's LAN service in a private network namespace: the page
// starts it over the bridge, a browser trusting the LAN CA loads the
// application over HTTPS, and an "/api" request is relayed to the page and
// answered through lan_reply.
import { spawnSync } from "node:child_process";
import { chmodSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openHostSession, reportingScript, testHostBinary, type HostProcess, type HostSession } from "./lib/host";

const isRoot = process.getuid?.() === 0;
const netns = `qlan-${process.pid}`;
const lanUrl = "https://10.77.0.1:47800";

function sh(command: string, timeout = 60000) {
  const r = spawnSync("sh", ["-c", command], { encoding: "utf8", timeout });
  return { status: r.status, out: (r.stdout ?? "") + (r.stderr ?? "") };
}
const inNetns = (command: string) => `ip netns exec ${netns} ${command}`;

// The page's side of the relay, reduced to an echo: every relay message is
// answered with what it carried.
const pageScript = reportingScript(`
  const channel = new hostBridge.Channel();
  channel.onmessage = (text) => {
    const m = JSON.parse(text);
    const body = JSON.stringify({ echo: m.body, device: m.device, session: m.session, waited: Date.now() - m.posted });
    hostBridge.invoke("lan_reply", { id: m.id, status: 200, body }).catch((e) => console.error(e));
  };
  const info = await hostBridge.invoke("lan_start", { onRequest: channel });
  const again = await hostBridge.invoke("lan_start", { onRequest: channel });
  let badStatus;
  try { await hostBridge.invoke("lan_reply", { id: 0, status: 600, body: "{}" }); } catch (e) { badStatus = e; }
  let badId;
  try { await hostBridge.invoke("lan_reply", { id: -1, status: 200, body: "{}" }); } catch (e) { badId = e; }
  return { info, again, badStatus, badId };
`);

describe.skipIf(!isRoot)("LAN service of the real host (network namespace)", () => {
  let session: HostSession;
  let host: HostProcess;
  let busPid = 0;
  let report: any;

  beforeAll(async () => {
    const set = sh(
      `ip netns add ${netns} && ip -n ${netns} link set lo up && ` +
        `ip -n ${netns} link add va type veth peer name vb && ` +
        `ip -n ${netns} addr add 10.77.0.1/24 dev va && ` +
        `ip -n ${netns} link set va up && ip -n ${netns} link set vb up`,
    );
    if (set.status !== 0) throw new Error(`network namespace: ${set.out}`);
    session = await openHostSession();
    // Abstract sockets are per namespace: the host gets a bus on a file.
    const busSocket = join(session.root, "lan-bus");
    const bus = sh(`dbus-daemon --session --fork --address=unix:path=${busSocket} --print-pid=1`);
    busPid = Number(bus.out.trim().split("\n").pop());
    const wrapper = join(session.root, "in-netns.sh");
    writeFileSync(wrapper, `#!/bin/sh\nexec ip netns exec ${netns} ${testHostBinary}\n`);
    chmodSync(wrapper, 0o755);
    host = await session.launch({
      binary: wrapper,
      script: pageScript,
      env: { DBUS_SESSION_BUS_ADDRESS: `unix:path=${busSocket}` },
    });
    report = await host.waitForReport(() => true, 60000);
  }, 120000);

  afterAll(async () => {
    await session?.close();
    if (busPid > 0) try { process.kill(busPid, "SIGTERM"); } catch { /* gone */ }
    sh(`ip netns del ${netns}`);
  });

  it("starts over the bridge with the namespace's address and the stored CA's fingerprint", () => {
    expect(report.ok, report.error).toBe(true);
    const { info, again, badStatus, badId } = report.result;
    expect(info.urls).toEqual([lanUrl]);
    expect(info.fingerprint).toMatch(/^[0-9A-F]{16}$/);
    expect(again).toEqual(info);
    expect(badStatus).toBe("invalid");
    expect(badId).toMatch(/^invalid args `id` for command `lan_reply`/);
    const ca = join(session.dataFolder, "lan-ca.crt");
    const shown = sh(`openssl x509 -inform DER -in ${ca} -noout -fingerprint -sha256`);
    expect(shown.out.replace(/.*=/, "").replace(/[^0-9A-F]/g, "").slice(0, 16)).toBe(info.fingerprint);
  });

  it("serves the application to a browser that trusts the LAN CA, and relays /api to the page", () => {
    const ca = join(session.root, "lan-ca.pem");
    expect(sh(`openssl x509 -inform DER -in ${join(session.dataFolder, "lan-ca.crt")} -out ${ca}`).status).toBe(0);
    const home = join(session.root, "browser-home");
    mkdirSync(join(home, ".pki/nssdb"), { recursive: true });
    const nss = `sql:${home}/.pki/nssdb`;
    expect(sh(`certutil -d ${nss} -N --empty-password && certutil -d ${nss} -A -t C,, -n lan -i ${ca}`).status).toBe(0);
    const page = sh(
      inNetns(
        `env HOME=${home} chromium --headless=new --no-sandbox --disable-gpu --no-first-run ` +
          `--user-data-dir=${home}/profile --virtual-time-budget=3000 --dump-dom ${lanUrl}/`,
      ),
      90000,
    );
    expect(page.out).not.toMatch(/ERR_CERT|ERR_CONNECTION/);
    expect(page.out).toContain('id="root"');

    const body = JSON.stringify({ op: "ping", arg: { name: "مرحبا" } });
    const bodyFile = join(session.root, "body.json");
    writeFileSync(bodyFile, body);
    const api = sh(
      inNetns(
        `curl -sS --cacert ${ca} -H 'Content-Type: application/json' -H 'x-device: dev-7' ` +
          `--data-binary @${bodyFile} -w '\\n%{http_code}' ${lanUrl}/api`,
      ),
    );
    const [answer, status] = api.out.trim().split("\n");
    expect(status).toBe("200");
    const echoed = JSON.parse(answer);
    expect(echoed.echo).toBe(body);
    expect(echoed.device).toBe("dev-7");
    expect(echoed.session).toBe("");
    expect(echoed.waited).toBeGreaterThanOrEqual(0);
    expect(echoed.waited).toBeLessThan(20000);
  });
});

