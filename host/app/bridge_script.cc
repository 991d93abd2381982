#include "app/bridge_script.h"

namespace qantel::app {

std::string_view BridgeScript() {
  return R"JS((() => {
  "use strict";
  if (location.origin !== "qantel://app" || window.hostBridge) return;

  const channels = new Map();

  function newId() {
    if (crypto.randomUUID) return crypto.randomUUID();
    const bytes = crypto.getRandomValues(new Uint8Array(16));
    return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
  }

  // Created by the page and passed as an argument value; the host posts
  // messages to it later, delivered to onmessage in order.
  class Channel {
    #id = newId();
    onmessage = null;
    constructor() {
      channels.set(this.#id, this);
    }
    toJSON() {
      return { __qantelChannel: this.#id };
    }
  }

  function deliver(id, messages) {
    const channel = channels.get(id);
    if (!channel) return;
    for (const message of messages) {
      try {
        if (typeof channel.onmessage === "function") channel.onmessage(message);
      } catch (error) {
        queueMicrotask(() => { throw error; });
      }
    }
  }

  const isBytes = (v) => v instanceof ArrayBuffer || ArrayBuffer.isView(v);

  // A large raw answer comes as a parcel: the answer names it, and the
  // host's web extension hands the bytes over on their own (in either order).
  const parcels = new Map();
  const PARCEL_WAIT_MS = 60000;
  const parcelEntry = (id) => {
    let entry = parcels.get(id);
    if (!entry) {
      let resolve;
      const arrived = new Promise((r) => { resolve = r; });
      parcels.set(id, (entry = { arrived, resolve }));
    }
    return entry;
  };
  function deliverParcel(id, buffer) {
    parcelEntry(String(id)).resolve(buffer);
  }
  async function takeParcel(note) {
    const id = String(note && note.parcel);
    let timer;
    const lost = new Promise((_, reject) => {
      timer = setTimeout(() => reject("bridge: parcel " + id + " lost"), PARCEL_WAIT_MS);
    });
    try {
      const buffer = await Promise.race([parcelEntry(id).arrived, lost]);
      if (!(buffer instanceof ArrayBuffer) || buffer.byteLength !== note.size) throw "bridge: parcel " + id + " unreadable";
      return buffer;
    } finally {
      clearTimeout(timer);
      parcels.delete(id);
    }
  }

  async function invoke(command, payload, options) {
    const headers = new Headers(options && options.headers ? options.headers : {});
    if (window.__qantelParcels === true) headers.set("x-qantel-parcels", "1");
    let body;
    if (payload === undefined || payload === null) {
      headers.delete("Content-Type");
    } else if (isBytes(payload)) {
      headers.set("Content-Type", "application/octet-stream");
      body = payload;
    } else if (typeof payload === "object" && !Array.isArray(payload)) {
      headers.set("Content-Type", "application/json");
      body = JSON.stringify(payload);
    } else {
      throw "invalid";
    }
    let response;
    try {
      response = await fetch("qantel://app/__ipc/" + encodeURIComponent(String(command)), {
        method: "POST",
        headers,
        body,
        cache: "no-store",
        // WebKit sends Referer qantel://app/ and no Origin on these requests
        // whatever the policy, so the host's header check only confirms the
        // app origin. The real barriers are host-side: only the main web
        // view's requests are served, its navigation policy loads nothing
        // but the app's own pages, and the CSP keeps other code out.
        referrerPolicy: "same-origin",
      });
    } catch (error) {
      throw "bridge: " + String(error && error.message ? error.message : error);
    }
    const type = response.headers.get("Content-Type") || "";
    if (!response.ok) {
      let value;
      try {
        value = await response.json();
      } catch {
        value = "bridge: status " + response.status;
      }
      throw value;
    }
    if (type.startsWith("application/octet-stream")) return response.arrayBuffer();
    if (type.startsWith("application/x-qantel-parcel")) return takeParcel(await response.json());
    return response.json();
  }

  Object.defineProperty(window, "hostBridge", {
    value: Object.freeze({ invoke, Channel, __deliver: deliver, __parcel: deliverParcel }),
    enumerable: false,
    writable: false,
    configurable: false,
  });
})();
)JS";
}

}  // namespace qantel::app
