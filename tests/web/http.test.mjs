// The HTTP interface of zev --serve without a browser: answers, refusals, bounds, and
// pages that go away in the middle of an update.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import http from "node:http";
import net from "node:net";
import os from "node:os";
import path from "node:path";

import { authorization, demoPatcher, script, startZev } from "./zev_server.mjs";

// A request with headers of our choosing (fetch would not let Host be set), with the
// server's token unless told otherwise.
function request(url, { method = "GET", target = "/", headers = {}, body, token = true } = {}) {
  const u = new URL(url);
  if (token) headers = { ...authorization(url), ...headers };
  if (body !== undefined) headers = { "Content-Length": Buffer.byteLength(body), ...headers };
  return new Promise((resolve, reject) => {
    const req = http.request({ host: u.hostname, port: u.port, method, path: target, headers }, (res) => {
      let text = "";
      res.on("data", (d) => { text += d; });
      res.on("end", () => resolve({ status: res.statusCode, text, type: res.headers["content-type"] }));
    });
    // A refused body may be cut off while it is still being sent.
    req.on("error", (e) => (e.code === "EPIPE" || e.code === "ECONNRESET" ? null : reject(e)));
    if (body !== undefined) req.write(body);
    req.end();
  });
}

// Bytes written straight to the socket, and the status line that comes back.
function raw(url, bytes) {
  const u = new URL(url);
  return new Promise((resolve, reject) => {
    const s = net.connect(Number(u.port), u.hostname, () => s.write(bytes));
    let text = "";
    s.on("data", (d) => {
      text += d;
      if (text.includes("\r\n")) { s.destroy(); resolve(text.split("\r\n")[0]); }
    });
    s.on("end", () => resolve(text.split("\r\n")[0]));
    s.on("error", reject);
    s.setTimeout(15000, () => { s.destroy(); resolve(text.split("\r\n")[0]); });
  });
}

async function slotList(url) {
  const res = await fetch(url + "slots?path=presets");
  return (await res.json()).slots.map((s) => s.n);
}

// A patcher of many clients, to make updates large.
function widePatcher(dir, count) {
  const boxes = [{ class: "vexilstorage", varname: "presets", args: ["presets", "@autorestore", 0, "@savemode", 0] }];
  for (let i = 0; i < count; ++i) boxes.push({ class: "vexil", varname: "c" + i, value: [i * 0.5] });
  const file = path.join(dir, "wide.json");
  fs.writeFileSync(file, JSON.stringify({ patcher: { name: "wide", boxes } }));
  return file;
}

test("the HTTP interface", { timeout: 120000 }, async (t) => {
  const zev = await startZev(demoPatcher());
  const url = zev.url;
  const authority = new URL(url).host;
  try {
    await t.test("POST /script answers the lines the script printed", async () => {
      const r = await script(url, "presets store 1 first\n:print volume ; :print osc::shape\nnobox bang\npresets getslotlist\n" +
                                  "presets recal 1");
      assert.equal(r.status, 200);
      assert.equal(r.text, "volume = 0.5\nosc::shape = sine\nzev: 3: no box at nobox\npresets: slotlist 1\n" +
                           "zev: 5: presets does not understand \"recal\"\n");
      // A page cannot end the run; the lines after :quit run.
      const quit = await script(url, ":quit ; :print volume");
      assert.equal(quit.text, "zev: 1: :quit ends a script or the prompt, not this run\nvolume = 0.5\n");
    });

    await t.test("the page and the JSON views", async () => {
      const page = await request(url);
      assert.equal(page.status, 200);
      assert.match(page.type, /^text\/html/);
      assert.match(page.text, /morph pad/i);
      const value = await (await fetch(url + "value?path=osc::freq")).json();
      assert.deepEqual(value, { atoms: [440], types: "f", text: "440.0" });
      const slots = await (await fetch(url + "slots?path=presets")).json();
      assert.deepEqual(slots.slots, [{ n: 1, name: "first", locked: false }]);
      assert.equal(slots.storage, null);
      await script(url, "presets storagewindow");
      const table = await (await fetch(url + "window?path=presets&kind=storage")).json();
      assert.equal(table.title, "Storage Slots [presets]");
      assert.deepEqual(table.rows.map((row) => row[1].text), ["volume", "osc", "freq", "shape"]);
      const state = await (await fetch(url + "state")).json();
      assert.equal(state.type, "state");
      assert.deepEqual(state.tree.map((n) => n.path), ["presets", "volume", "osc", "osc::freq", "osc::shape"]);
      await script(url, "presets storage_close");
    });

    await t.test("POST /script undoes and redoes a store over a slot; STORAGE names the steps", async () => {
      const steps = async () => {
        const s = await (await fetch(url + "slots?path=presets")).json();
        return [s.undo, s.redo];
      };
      assert.deepEqual(await steps(), ["store 1 first", null]);
      await script(url, ":set volume 0.75 ; presets store 1");
      assert.deepEqual(await steps(), ["store 1", null]);
      const undone = await script(url, ":undo presets\npresets getstoredvalue volume 1");
      assert.equal(undone.text, "presets: undo store 1\npresets: volume 0.5\n");
      assert.deepEqual(await steps(), ["store 1 first", "store 1"]);
      const redone = await script(url, ":redo\npresets getstoredvalue volume 1");
      assert.equal(redone.text, "presets: redo store 1\npresets: volume 0.75\n");
      await script(url, ":undo presets ; :set volume 0.5");
      assert.deepEqual(await slotList(url), [1]);
    });

    await t.test("requests for another Host or from another Origin are refused and change nothing", async () => {
      const store = { method: "POST", target: "/script", body: "presets store 7\n" };
      const cases = [
        { Host: "evil.example:" + new URL(url).port },
        { Host: "evil.example" },
        { Host: authority, Origin: "http://evil.example" },
        { Host: authority, Origin: "https://" + authority },
        { Host: authority, Origin: "null" },
      ];
      for (const headers of cases) {
        const r = await request(url, { ...store, headers });
        assert.equal(r.status, 403, JSON.stringify(headers));
        assert.match(r.text, /^refused/);
      }
      const events = await request(url, { target: "/events", headers: { Host: "rebound.example" } });
      assert.equal(events.status, 403);
      assert.deepEqual(await slotList(url), [1]);
      const same = await request(url, { ...store, headers: { Host: authority, Origin: "http://" + authority } });
      assert.equal(same.status, 200);
      const localhost = await request(url, { target: "/state", headers: { Host: "localhost:" + new URL(url).port } });
      assert.equal(localhost.status, 200);
      await script(url, "presets delete 7");
    });

    await t.test("oversized and malformed requests get a 4xx and change nothing", async () => {
      const big = "presets store 9\n" + "# padding\n".repeat(8000);
      const r = await request(url, { method: "POST", target: "/script", body: big, headers: { Host: authority } });
      assert.equal(r.status, 413);
      // Chunked, a body would have no bound.
      const auth = `Authorization: ${authorization(url).Authorization}\r\n`;
      const chunked = `POST /script HTTP/1.1\r\nHost: ${authority}\r\n${auth}Transfer-Encoding: chunked\r\n\r\n` +
                      "10\r\npresets store 9\n\r\n0\r\n\r\n";
      assert.match(await raw(url, chunked), /^HTTP\/1\.1 411/);
      assert.match(await raw(url, "NOT HTTP AT ALL\r\n\r\n"), /^HTTP\/1\.1 400/);
      assert.match(await raw(url, `GET / HTTP/1.1\r\nHost: ${authority}\r\nX: ${"x".repeat(20000)}\r\n\r\n`), /^HTTP\/1\.1 4\d\d/);
      assert.match(await raw(url, `GET /${"a".repeat(10000)} HTTP/1.1\r\nHost: ${authority}\r\n\r\n`), /^HTTP\/1\.1 4\d\d/);
      const nul = "presets store 9\0\n";
      const withNul = await request(url, { method: "POST", target: "/script", body: nul, headers: { Host: authority } });
      assert.equal(withNul.status, 400);
      const bad = [
        ["/value", 400], ["/value?path=nobox", 404], ["/slots?path=volume", 404],
        ["/window?path=presets&kind=drawer", 400], ["/window?path=presets&kind=clients", 404], ["/etc/passwd", 404],
        ["/../../etc/passwd", 404],
      ];
      for (const [target, status] of bad) {
        const res = await request(url, { target, headers: { Host: authority } });
        assert.equal(res.status, status, target);
      }
      assert.equal((await request(url, { method: "DELETE", target: "/script", headers: { Host: authority } })).status >= 400, true);
      assert.deepEqual(await slotList(url), [1]);
    });
  } finally {
    const end = await zev.stop();
    assert.equal(end.code, 0, zev.errors());
  }
});

// A page that reads half an update and goes, another that stops reading altogether:
// the host goes on, and the page that stays hears every change.
test("pages that go away in the middle of an update", { timeout: 120000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "zev-wide-"));
  const zev = await startZev(widePatcher(dir, 3000));
  const u = new URL(zev.url);
  try {
    await script(zev.url, "presets store 1");
    const quitter = net.connect(Number(u.port), u.hostname);
    const stalled = net.connect(Number(u.port), u.hostname);
    const auth = `Authorization: ${authorization(zev.url).Authorization}\r\n`;
    for (const s of [quitter, stalled]) s.write(`GET /events HTTP/1.1\r\nHost: ${u.host}\r\n${auth}\r\n`);
    stalled.pause();
    let got = 0;
    await new Promise((resolve) => quitter.on("data", (d) => {
      got += d.length;
      if (got > 1000) { quitter.destroy(); resolve(); }
    }));
    // Many large updates while one page is gone and one does not read.
    for (let i = 0; i < 20; ++i) {
      const r = await script(zev.url, `:set c0 ${i}.5 ; presets store ${2 + (i % 3)} ; presets recall ${1 + (i % 3)}`);
      assert.equal(r.status, 200);
    }
    stalled.destroy();
    const res = await fetch(zev.url + "value?path=c0");
    assert.equal(res.status, 200);
    // A new page gets the whole state and then the changes.
    const controller = new AbortController();
    const events = await fetch(zev.url + "events", { signal: controller.signal });
    const reader = events.body.getReader();
    let text = "";
    const first = async (pattern) => {
      while (!pattern.test(text)) text += new TextDecoder().decode((await reader.read()).value);
    };
    await first(/"type":"state"/);
    await script(zev.url, ":set c1 1234.5");
    await first(/"c1":\{"atoms":\[1234\.5\]/);
    controller.abort();
  } finally {
    const end = await zev.stop();
    assert.equal(end.code, 0, zev.errors());
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// Scripts from the network reach files only in the patcher's folder and the default folder.
test("files outside the patcher's folder and the default folder are out of reach", { timeout: 60000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "zev-confined-"));
  const outside = fs.mkdtempSync(path.join(os.tmpdir(), "zev-outside-"));
  const patcher = path.join(dir, "p.json");
  fs.writeFileSync(patcher, JSON.stringify({ patcher: { boxes: [
    { class: "vexilstorage", varname: "presets", args: ["presets", "@autorestore", 0, "@savemode", 0] },
    { class: "vexil", varname: "volume", value: [0.5] }] } }));
  fs.writeFileSync(path.join(outside, "other.json"), fs.readFileSync(patcher));
  const zev = await startZev(patcher);
  try {
    await script(zev.url, "presets store 1");
    const lines = [
      `:save ${outside}/saved.json`, `presets writejson ${outside}/presets.json`, `presets writexml ${outside}/presets.xml`,
      `presets read ${outside}/other.json`, `:load ${outside}/other.json`, `:save ${dir}/../escaped.json`,
    ];
    const r = await script(zev.url, lines.join("\n"));
    assert.match(r.text, /could not save/);
    assert.match(r.text, /not in the patcher's folder or the default folder/);
    assert.deepEqual(fs.readdirSync(outside), ["other.json"], r.text);
    assert.equal(fs.existsSync(path.join(path.dirname(dir), "escaped.json")), false);
    const inside = await script(zev.url, `presets writejson ${dir}/inside.json ; :save ${dir}/saved.json`);
    assert.ok(fs.existsSync(path.join(dir, "inside.json")), inside.text);
    assert.ok(fs.existsSync(path.join(dir, "saved.json")), inside.text);
  } finally {
    const end = await zev.stop();
    assert.equal(end.code, 0, zev.errors());
    fs.rmSync(dir, { recursive: true, force: true });
    fs.rmSync(outside, { recursive: true, force: true });
  }
});

// The end of a run closes the patcher as a user would, so savemode applies.
test("SIGINT closes the patcher and saves as savemode says", { timeout: 60000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "zev-save-"));
  const patcher = path.join(dir, "p.json");
  fs.writeFileSync(patcher, JSON.stringify({ patcher: { boxes: [
    { class: "vexilstorage", varname: "presets", args: ["presets", "@autorestore", 0, "@savemode", 3] },
    { class: "vexil", varname: "volume", value: [0.5] }] } }));
  const zev = await startZev(patcher, ["--folder", dir]);
  try {
    assert.match(zev.output(), /^serving http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{32}\n/);
    await script(zev.url, "presets store 1 ; presets writejson saved.json");
    await script(zev.url, ":set volume 0.25 ; presets store 2");
  } finally {
    const end = await zev.stop();
    assert.equal(end.code, 0, zev.errors());
  }
  // The run said, before the close, what would become of the unsaved set.
  assert.match(zev.errors(), /^zev: presets has unsaved changes; savemode 3: the close writes them to saved\.json$/m);
  const saved = fs.readFileSync(path.join(dir, "saved.json"), "utf8");
  assert.match(saved, /0\.25/);
  fs.rmSync(dir, { recursive: true, force: true });
});
