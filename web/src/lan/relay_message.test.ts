import { describe, expect, it } from "vitest";
import { readRelayMessage, relayBody, type RelayMessage } from "./relay_message";

describe("readRelayMessage", () => {
  const body = '{"op":"boot","arg":{"q":"\\"x\\" \\\\ ش \u0001"}}';

  it.each([
    ["compact, in the host's order", JSON.stringify({ id: 7, device: "d", session: "s", body, peer: "10.0.0.9", posted: 1740816000000 })],
    ["members in another order, with spaces", ` { "body" : ${JSON.stringify(body)} ,\n "posted":1740816000000, "peer": "10.0.0.9", "session":"s","device":"d","id":7 } `],
  ])("reads a message %s, keeping the body undecoded until asked", (_, text) => {
    const message = readRelayMessage(text) as RelayMessage;
    expect(message).toMatchObject({ id: 7, device: "d", session: "s", peer: "10.0.0.9", posted: 1740816000000 });
    expect(message.bodyLiteral).toBe(JSON.stringify(body));
    expect(relayBody(message)).toBe(body);
  });

  it("reads bodies whose escapes end in backslashes and quotes", () => {
    for (const tricky of ["\\", '\\"', '"', "\\\\", 'a\\"b"c\\\\', "\u0000\u001f"]) {
      const message = readRelayMessage(JSON.stringify({ id: 1, device: "", session: "", body: tricky })) as RelayMessage;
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

  // Every member but the body is decoded at once: one that is there but does
  // not decode, or is not of its kind, makes the message unreadable.
  it.each([
    ["a device with a bad escape", '{"id":2,"device":"\\x41","session":"s","body":"{}"}'],
    ["a session with a bad unicode escape", '{"id":2,"device":"d","session":"\\u12G4","body":"{}"}'],
    ["a device cut inside an escape", '{"id":2,"device":"\\u00","session":"s","body":"{}"}'],
    ["a number as the device", '{"id":2,"device":7,"session":"s","body":"{}"}'],
    ["an object as the session", '{"id":2,"device":"d","session":{"a":1},"body":"{}"}'],
    ["a number as the peer address", '{"id":2,"device":"d","session":"s","body":"{}","peer":167772169}'],
    ["a text as the posting time", '{"id":2,"device":"d","session":"s","body":"{}","posted":"1740816000000"}'],
    ["a posting time out of range", '{"id":2,"device":"d","session":"s","body":"{}","posted":1e999}'],
    ["a number as the body", '{"id":2,"device":"d","session":"s","body":5}'],
    ["a member given twice", '{"id":2,"device":"d","device":"e","session":"s","body":"{}"}'],
  ])("reads a message with %s as unreadable, keeping its id to answer", (_, text) => {
    expect(readRelayMessage(text)).toEqual({ id: 2, unreadable: true });
  });

  it.each([
    ["not JSON", "{id:1"],
    ["with two ids", '{"id":1,"id":2}'],
    ["with an id that does not decode", '{"id":"\\x"}'],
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
