// A LAN device as a plain HTTPS client, run inside a test's or the bench's
// network namespace: node lan_client.mjs '<json task>'. Prints one JSON line.
import { randomBytes } from "node:crypto";
import { request } from "node:https";
import { readFileSync } from "node:fs";

const task = JSON.parse(process.argv[2]);
const der = readFileSync(task.caFile);
const ca = `-----BEGIN CERTIFICATE-----\n${der.toString("base64").match(/.{1,64}/g).join("\n")}\n-----END CERTIFICATE-----\n`;
const url = new URL("/api", task.origin);

function post(token, session, op, arg, localAddress) {
  const body = JSON.stringify({ op, arg });
  return new Promise((resolve, reject) => {
    const req = request(
      url,
      {
        method: "POST",
        ca,
        agent: false,
        localAddress,
        headers: { "content-type": "application/json", "content-length": Buffer.byteLength(body), "x-device": token, "x-session": session },
      },
      (res) => {
        let text = "";
        res.setEncoding("utf8");
        res.on("data", (d) => (text += d));
        res.on("end", () => resolve([res.statusCode, JSON.parse(text || "{}")]));
      },
    );
    req.on("error", reject);
    req.end(body);
  });
}

const sale = (productId) => ({ lines: [{ productId, qty: 1000 }], payments: [{ method: "cash", amount: 1000 }] });

async function main() {
  switch (task.mode) {
    case "pair": {
      const [, answer] = await post("", "", "pair", { code: task.code, name: task.name });
      return { token: answer.ok.token };
    }
    case "login": {
      const sessions = [];
      for (let i = 0; i < task.count; i++) {
        const [, answer] = await post(task.token, "", "login", { username: task.username, password: task.password });
        sessions.push(answer.ok.session);
      }
      return { sessions };
    }
    case "sequential": {
      const times = [];
      for (let i = 0; i < task.runs; i++) {
        const start = performance.now();
        const [status, answer] = await post(task.token, task.session, "checkout", sale(task.productId));
        if (status !== 200 || !answer.ok) throw new Error(JSON.stringify(answer));
        times.push(performance.now() - start);
      }
      return { times };
    }
    case "flood": {
      const end = Date.now() + task.seconds * 1000;
      const start = Date.now();
      let sales = 0;
      const failures = {};
      await Promise.all(
        task.sessions.map(async (session, i) => {
          while (Date.now() < end) {
            const [status, answer] = await post(task.token, session, "checkout", sale(task.productId), task.localAddresses?.[i]).catch((e) => [0, { error: e.code ?? String(e) }]);
            if (status === 200 && answer.ok) sales++;
            else {
              const why = `${status} ${answer.error ?? ""}`.trim();
              failures[why] = (failures[why] ?? 0) + 1;
            }
          }
        }),
      );
      return { sales, failures, start, end: Date.now() };
    }
    case "retrying": {
      // Sells for a while from every session, each sale with a request key of
      // its own, sent again with that key after any lost answer (no
      // connection, a reset, lan_busy) until the main station answers it.
      const [, found] = await post(task.token, task.sessions[0], "findByCode", task.sku);
      const productId = found.ok.id;
      const end = Date.now() + task.seconds * 1000;
      const answered = [];
      let retries = 0;
      await Promise.all(
        task.sessions.map(async (session, i) => {
          while (Date.now() < end) {
            const arg = { ...sale(productId), requestKey: randomBytes(16).toString("hex") };
            for (;;) {
              const [status, answer] = await post(task.token, session, "checkout", arg, task.localAddresses?.[i]).catch((e) => [0, { error: e.code ?? String(e) }]);
              if (status === 200 && answer.ok) {
                answered.push({ key: arg.requestKey, number: answer.ok.number });
                await new Promise((r) => setTimeout(r, task.pauseMs ?? 0));
                break;
              }
              if (status === 200 || status === 401) throw new Error(`checkout refused: ${status} ${JSON.stringify(answer)}`);
              retries++;
              await new Promise((r) => setTimeout(r, 100));
            }
          }
        }),
      );
      const [, listed] = await post(task.token, task.sessions[0], "listInvoices", { limit: 2000 });
      return { answered, retries, recorded: listed.ok.map((i) => i.number) };
    }
    case "sell": {
      // Every device sells until the time is up, whatever fails meanwhile:
      // the invoice numbers it was told were done, and how long refusals took.
      const end = Date.now() + task.seconds * 1000;
      const numbers = [];
      const failures = {};
      let slowestRefusalMs = 0;
      await Promise.all(
        task.sessions.map(async (session, i) => {
          while (Date.now() < end) {
            const start = Date.now();
            const [status, answer] = await post(task.token, session, "checkout", sale(task.productId), task.localAddresses?.[i]).catch((e) => [0, { error: e.code ?? String(e) }]);
            if (status === 200 && answer.ok) numbers.push(answer.ok.number);
            else {
              const why = `${status} ${answer.error ?? ""}`.trim();
              failures[why] = (failures[why] ?? 0) + 1;
              if (status === 503) slowestRefusalMs = Math.max(slowestRefusalMs, Date.now() - start);
              await new Promise((r) => setTimeout(r, 50));
            }
          }
        }),
      );
      return { numbers, failures, slowestRefusalMs };
    }
  }
  throw new Error(`unknown mode ${task.mode}`);
}

main().then(
  (result) => console.log(JSON.stringify(result)),
  (error) => {
    console.error(error);
    process.exit(1);
  },
);
