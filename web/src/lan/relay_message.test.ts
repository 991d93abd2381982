import { describe, expect, it } from "vitest";
import { readRelayMessage, relayBody } from "./relay_message";

describe("readRelayMessage", () => {
  const body = '{"op":"boot","arg":{"q":"\\"x\\" \\\\ ش \u0001"}}';

  it.each([
    ["compact, in the host's order", JSON.stringify({ id: 7, device: "d", session: "s", body, peer: "10.0.0.9", posted: 1740816000000 })],
    ["members in another order, with spaces", ` { "body" : ${JSON.stringify(body)} ,\n "posted":1740816000000, "peer": "10.0.0.9", "session":"s","device":"d","id":7 } `],
  ])("reads a message %s, keeping the body undecoded until asked", (_, text) => {
    const message = readRelayMessage(text)!;
    expect(message).toMatchObject({ id: 7, device: "d", session: "s", peer: "10.0.0.9", posted: 1740816000000 });
    expect(message.bodyLiteral).toBe(JSON.stringify(body));
    expect(relayBody(message)).toBe(body);
  });

  it("reads bodies whose escapes end in backslashes and quotes", () => {
    for (const tricky of ["\\", '\\"', '"', "\\\\", 'a\\"b"c\\\\', "\u0000\u001f"]) {
      const message = readRelayMessage(JSON.stringify({ id: 1, device: "", session: "", body: tricky }))!;
      expect(relayBody(message)).toBe(tricky);
    }
  });

  it("leaves out a missing posting time and reads absent texts as empty", () => {
    expect(readRelayMessage('{"id":3}')).toEqual({ id: 3, device: "", session: "", peer: "", posted: undefined, bodyLiteral: '""' });
  });

  it("takes a message with other kinds of members through the whole decoder", () => {
    const message = readRelayMessage(JSON.stringify({ id: 4, device: "d", session: "s", body: "{}", extra: { a: [1] } }));
    expect(message).toMatchObject({ id: 4, device: "d", bodyLiteral: '"{}"' });
  });

  it.each([
    ["not JSON", "{id:1"],
    ["not an object", "[1]"],
    ["without an id", '{"device":"d"}'],
    ["with a negative id", '{"id":-1}'],
    ["with a text id", '{"id":"1"}'],
    ["with a fractional id", '{"id":1.5}'],
    ["with trailing text", '{"id":1} x'],
  ])("gives nothing for a message %s", (_, text) => {
    expect(readRelayMessage(text)).toBeUndefined();
  });
});
