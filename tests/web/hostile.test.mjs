// zev --serve against peers that mean harm: requests hidden in refused ones, doubtful
// framing, missing or wrong tokens, slow and idle connections by the hundred, answers
// too large to hold, signals in the middle of a long line, and links out of the folder.
// Each row checks that nothing ran and that the server still answers.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import net from "node:net";
import os from "node:os";
import path from "node:path";

import { launchChromium } from "./chromium.mjs";
import { script, startZev, tokenFor, zevBinary } from "./zev_server.mjs";

const sanitized = process.env.ZEV_SANITIZED === "1";

function tempDir(name) { return fs.mkdtempSync(path.join(os.tmpdir(), `zev-${name}-`)); }

function storagePatcher(dir, savemode = 0) {
  const file = path.join(dir, "p.json");
  fs.writeFileSync(file, JSON.stringify({ patcher: { boxes: [
    { class: "vexilstorage", varname: "presets", args: ["presets", "@autorestore", 0, "@savemode", savemode] },
    { class: "vexil", varname: "volume", value: [0.5] }] } }));
  return file;
}

// Bytes written straight to a socket; answers everything that came back by the time
// the server closed (or a few seconds passed).
function exchange(url, chunks, { wait = 5000 } = {}) {
  const u = new URL(url);
  return new Promise((resolve) => {
    const s = net.connect(Number(u.port), u.hostname);
    let text = "", closed = false;
    s.on("connect", async () => {
      for (const c of chunks) {
        if (closed) break;
        s.write(c);
        await new Promise((r) => setTimeout(r, 20));
      }
    });
    s.on("data", (d) => { text += d; });
    s.on("error", () => {});
    s.on("close", () => { closed = true; resolve({ text, closed: true }); });
    setTimeout(() => { s.destroy(); resolve({ text, closed: false }); }, wait);
  });
}

function statuses(text) { return [...text.matchAll(/HTTP\/1\.1 (\d{3})/g)].map((m) => Number(m[1])); }

async function slotNames(url) {
  const res = await fetch(url + "slots?path=presets");
  return (await res.json()).slots.map((s) => `${s.n}:${s.name}`);
}

function rssKiB(pid) { return Number(fs.readFileSync(`/proc/${pid}/status`, "utf8").match(/VmRSS:\s+(\d+)/)[1]); }

test("hostile requests change nothing and the server goes on", { timeout: 120000 }, async (t) => {
  const dir = tempDir("hostile");
  const zev = await startZev(storagePatcher(dir));
  const url = zev.url, host = new URL(url).host, token = tokenFor(url);
  const auth = `Authorization: Token ${token}\r\n`;
  const store = (n, extra = "") => {
    const body = `presets store ${n} fromevilsite\n`;
    return `POST /script HTTP/1.1\r\nHost: ${host}\r\n${extra}Content-Length: ${body.length}\r\n\r\n${body}`;
  };
  // A refused request whose body is a whole request of its own, with the token.
  const smuggle = (outer, inner, offset = "") => {
    const body = offset + inner;
    return `POST /script HTTP/1.1\r\nHost: ${host}\r\n${outer}Content-Length: ${body.length}\r\n\r\n${body}`;
  };
  try {
    await script(url, "presets store 1 kept");
    const before = await slotNames(url);
    const rows = [
      ["smuggled after a foreign Origin", [smuggle(`Origin: http://evil.example\r\n${auth}`, store(589, auth))], 403],
      ["smuggled after a foreign Origin, past a blank line", [smuggle(`Origin: http://evil.example\r\n${auth}`, store(590, auth), "\r\n")], 403],
      ["smuggled after a foreign Origin, in pieces", (() => {
        const whole = smuggle(`Origin: http://evil.example\r\n${auth}`, store(591, auth));
        return [whole.slice(0, 70), whole.slice(70, 140), whole.slice(140)];
      })(), 403],
      ["smuggled after a missing token", [smuggle("", store(592, auth))], 403],
      ["smuggled after a foreign Sec-Fetch-Site", [smuggle(`${auth}Sec-Fetch-Site: cross-site\r\n`, store(593, auth))], 403],
      ["Content-Length with Transfer-Encoding", [`POST /script HTTP/1.1\r\nHost: ${host}\r\n${auth}Content-Length: 4\r\n` +
        `Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n${store(594, auth)}`], 400],
      ["two Content-Lengths", [`POST /script HTTP/1.1\r\nHost: ${host}\r\n${auth}Content-Length: 0\r\nContent-Length: 0\r\n\r\n` +
        store(595, auth)], 400],
      ["two different Content-Lengths", [`POST /script HTTP/1.1\r\nHost: ${host}\r\n${auth}Content-Length: 0\r\n` +
        `Content-Length: 40\r\n\r\n${store(596, auth)}`], 400],
      ["a negative Content-Length", [`POST /script HTTP/1.1\r\nHost: ${host}\r\n${auth}Content-Length: -1\r\n\r\n${store(597, auth)}`], 400],
      ["an unreadable Content-Length", [`POST /script HTTP/1.1\r\nHost: ${host}\r\n${auth}Content-Length: 1x\r\n\r\n${store(598, auth)}`], 400],
      ["chunked alone", [`POST /script HTTP/1.1\r\nHost: ${host}\r\n${auth}Transfer-Encoding: chunked\r\n\r\n` +
        `1f\r\npresets store 599 fromevilsite\n\r\n0\r\n\r\n`], 411],
      ["no token", [store(600)], 403],
      ["a wrong token", [store(601, `Authorization: Token ${"0".repeat(32)}\r\n`)], 403],
      ["the token one character short", [store(602, `Authorization: Token ${token.slice(1)}\r\n`)], 403],
      ["the token under another scheme", [store(603, `Authorization: Bearer ${token}\r\n`)], 403],
      ["the token in another port's cookie", [store(604, `Cookie: zev_token_1=${token}\r\n`)], 403],
      ["a wrong token in the query", [`POST /script?token=nope HTTP/1.1\r\nHost: ${host}\r\nContent-Length: 0\r\n\r\n`], 403],
    ];
    for (const [name, chunks, status] of rows) {
      const r = await exchange(url, chunks);
      assert.deepEqual(statuses(r.text), [status], `${name}: ${r.text}`);
      assert.ok(r.closed, `${name}: the connection stays open`);
    }
    // A body that never comes whole: the connection goes at its deadline, nothing run.
    const partial = await exchange(url, [`POST /script HTTP/1.1\r\nHost: ${host}\r\n${auth}Content-Length: 100\r\n\r\n` +
                                         "presets store 605 fromevilsite\n"], { wait: 9000 });
    assert.deepEqual(statuses(partial.text), []);
    assert.ok(partial.closed, "a body that stalls keeps its connection");
    assert.deepEqual(await slotNames(url), before);
    // The same request with the token, each way a page or a user sends it, is taken.
    for (const way of [auth, `Cookie: other=1; zev_token_${new URL(url).port}=${token}\r\n`]) {
      const r = await exchange(url, [store(7, way)], { wait: 1000 });
      assert.deepEqual(statuses(r.text), [200], r.text);
    }
    const query = await fetch(url + "script?token=" + token, { method: "POST", body: "presets store 8\n", headers: { Authorization: "" } });
    assert.equal(query.status, 200);
    // Keep-alive only after an accepted request: two in a row on one connection.
    const two = await exchange(url, [`GET /state HTTP/1.1\r\nHost: ${host}\r\n${auth}\r\nGET /state HTTP/1.1\r\nHost: ${host}\r\n${auth}\r\n`], { wait: 1500 });
    assert.deepEqual(statuses(two.text), [200, 200]);
    // The page's first load keeps the token as a cookie only this server's pages send.
    const page = await fetch(url + "?token=" + token, { headers: { Authorization: "" } });
    assert.match(page.headers.get("set-cookie"), new RegExp(`^zev_token_\\d+=${token}; Path=/; HttpOnly; SameSite=Strict$`));
  } finally {
    const end = await zev.stop();
    assert.equal(end.code, 0, zev.errors());
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test("slow and idle peers do not hold up a normal request", { timeout: 120000 }, async () => {
  const dir = tempDir("slow");
  const zev = await startZev(storagePatcher(dir));
  const u = new URL(zev.url);
  const sockets = [];
  const open = (first) => new Promise((resolve) => {
    const s = net.connect(Number(u.port), u.hostname, () => { if (first) s.write(first); resolve(s); });
    s.on("error", () => {});
    s.on("data", () => {});
    sockets.push(s);
  });
  try {
    const auth = `Authorization: Token ${tokenFor(zev.url)}\r\n`;
    // 250 that send a header line now and then, never finishing; 250 that send nothing;
    // 300 pages listening.
    for (let i = 0; i < 250; ++i) await open(`GET /state HTTP/1.1\r\nHost: ${u.host}\r\n`);
    for (let i = 0; i < 250; ++i) await open();
    const trickle = setInterval(() => sockets.slice(0, 250).forEach((s) => s.write("X-Slow: 1\r\n")), 500);
    const streams = [];
    for (let i = 0; i < 300; ++i) streams.push(await open(`GET /events HTTP/1.1\r\nHost: ${u.host}\r\n${auth}\r\n`));
    await new Promise((r) => setTimeout(r, 300));
    try {
      for (const [name, send] of [
        ["GET /state", () => fetch(zev.url + "state")],
        ["POST /script", () => fetch(zev.url + "script", { method: "POST", body: "presets store 3\n", headers: { Connection: "close" } })],
      ]) {
        const start = performance.now();
        const res = await send();
        await res.text();
        const took = performance.now() - start;
        assert.equal(res.status, 200, name);
        assert.ok(took < 200, `${name} took ${took.toFixed(0)} ms`);
      }
    } finally {
      clearInterval(trickle);
    }
  } finally {
    sockets.forEach((s) => s.destroy());
    const end = await zev.stop();
    assert.equal(end.code, 0, zev.errors());
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test("an answer past the bound stops the script; the host goes on and gives its memory back", { timeout: 240000 }, async () => {
  const dir = tempDir("bound");
  const zev = await startZev(storagePatcher(dir), ["--max-output", "16M"]);
  try {
    await script(zev.url, "presets store 3000000 far");
    await new Promise((r) => setTimeout(r, 300));
    const before = rssKiB(zev.child.pid);
    const r = await script(zev.url, "presets getslotnamelist\npresets store 5 never");
    assert.equal(r.status, 200);
    assert.ok(r.text.length <= 16 * 1024 * 1024 + 4096, `${r.text.length} bytes`);
    assert.match(r.text, /^presets: slotname 0 \(undefined\)\n/);
    assert.match(r.text, /\nzev: 1: the output passed its bound of 16 MB; the script stops here\n$/);
    assert.deepEqual((await slotNames(zev.url)), ["3000000:far"]);
    assert.equal((await script(zev.url, ":print volume")).text, "volume = 0.5\n");
    // The sanitizer's allocator keeps what is freed for a while; the bare one does not.
    if (!sanitized) {
      const after = rssKiB(zev.child.pid);
      assert.ok(after - before < 32 * 1024, `RSS ${before} KiB before, ${after} KiB after`);
    }
  } finally {
    const end = await zev.stop();
    assert.equal(end.code, 0, zev.errors());
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// A long line: a slot table in the millions named slot by slot.
const longLine = ["presets store 1 first ; presets writejson saved.json", ":set volume 0.25 ; presets store 2 second",
                  "presets store 20000000", ...Array(8).fill("presets getslotnamelist")];

function savedAfter(dir) {
  const saved = fs.readFileSync(path.join(dir, "saved.json"), "utf8");
  return /second/.test(saved);
}

test("SIGTERM in the middle of a long line ends within a second, with the close run", { timeout: 120000 }, async (t) => {
  await t.test("a served run: status 0", async () => {
    const dir = tempDir("term");
    const zev = await startZev(storagePatcher(dir, 3), ["--folder", dir, "--max-output", "4G"]);
    const answer = script(zev.url, longLine.join("\n")).catch(() => null);
    await new Promise((r) => setTimeout(r, 1500));
    const start = performance.now();
    zev.child.kill("SIGTERM");
    const end = await new Promise((resolve) => zev.child.on("exit", (code) => resolve(code)));
    assert.ok(performance.now() - start < 1000, `${(performance.now() - start).toFixed(0)} ms`);
    assert.equal(end, 0, zev.errors());
    await answer;
    assert.ok(savedAfter(dir), "savemode wrote at the close");
    fs.rmSync(dir, { recursive: true, force: true });
  });
  for (const [signal, status] of [["SIGTERM", 143], ["SIGINT", 130]]) {
    await t.test(`a script run, ${signal}: status ${status}`, async () => {
      const dir = tempDir("term");
      const scriptFile = path.join(dir, "long.zev");
      fs.writeFileSync(scriptFile, longLine.join("\n") + "\n");
      const child = spawn(zevBinary, ["--folder", dir, storagePatcher(dir, 3), scriptFile], { stdio: ["ignore", "ignore", "pipe"] });
      let err = "";
      child.stderr.on("data", (d) => { err += d; });
      await new Promise((r) => setTimeout(r, 1500));
      const start = performance.now();
      child.kill(signal);
      const code = await new Promise((resolve) => child.on("exit", (c) => resolve(c)));
      assert.ok(performance.now() - start < 1000, `${(performance.now() - start).toFixed(0)} ms`);
      assert.equal(code, status, err);
      assert.match(err, new RegExp(`zev: \\d: stopped by ${signal}\\n`));
      assert.ok(savedAfter(dir), "savemode wrote at the close");
      fs.rmSync(dir, { recursive: true, force: true });
    });
  }
});

test("links out of the folder are refused for reading and writing; links inside work", { timeout: 60000 }, async () => {
  const dir = tempDir("links");
  const outside = tempDir("links-outside");
  const zev = await startZev(storagePatcher(dir), ["--folder", dir]);
  try {
    await script(zev.url, "presets store 1 mine ; presets writexml real.xml ; presets writejson real.json");
    const secret = path.join(outside, "secret.json");
    fs.writeFileSync(secret, "untouched");
    fs.copyFileSync(path.join(dir, "real.xml"), path.join(outside, "innocent.xml"));
    fs.symlinkSync(secret, path.join(dir, "filelink.json"));
    fs.symlinkSync(path.join(outside, "innocent.xml"), path.join(dir, "innocent.xml"));
    fs.symlinkSync(outside, path.join(dir, "away"));
    fs.symlinkSync("real.json", path.join(dir, "inlink.json"));
    const out = await script(zev.url, "presets writejson filelink.json\npresets clear\npresets read innocent.xml\n:load innocent.xml");
    assert.match(out.text, /filelink\.json: leads out of the patcher's folder and the default folder/);
    assert.match(out.text, /innocent\.xml: leads out of the patcher's folder and the default folder/);
    assert.equal(fs.readFileSync(secret, "utf8"), "untouched");
    assert.deepEqual(await slotNames(zev.url), []);
    const through = await script(zev.url, `presets writejson ${dir}/away/secret.json`);
    assert.equal(fs.readFileSync(secret, "utf8"), "untouched", through.text);
    // A link that stays inside is written through and stays a link.
    await script(zev.url, "presets store 4 again ; presets writejson inlink.json ; presets clear ; presets read inlink.json");
    assert.ok(fs.lstatSync(path.join(dir, "inlink.json")).isSymbolicLink());
    assert.match(fs.readFileSync(path.join(dir, "real.json"), "utf8"), /again/);
    assert.deepEqual(await slotNames(zev.url), ["4:again"]);
  } finally {
    const end = await zev.stop();
    assert.equal(end.code, 0, zev.errors());
    fs.rmSync(dir, { recursive: true, force: true });
    fs.rmSync(outside, { recursive: true, force: true });
  }
});

test("a second server on a port that is taken fails", { timeout: 60000 }, async () => {
  const dir = tempDir("port");
  const zev = await startZev(storagePatcher(dir));
  try {
    const second = spawn(zevBinary, ["--serve", new URL(zev.url).port, storagePatcher(dir)], { stdio: ["ignore", "pipe", "pipe"] });
    let err = "";
    second.stderr.on("data", (d) => { err += d; });
    const code = await new Promise((resolve) => second.on("exit", (c) => resolve(c)));
    assert.equal(code, 1);
    assert.match(err, /address already in use/);
  } finally {
    const end = await zev.stop();
    assert.equal(end.code, 0, zev.errors());
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// What a page on another port tries against a zev page open in the same browser: its
// cookie goes along (the same site, to a browser), yet nothing may run.
function foreignPage(zevBase, token, authority) {
  const inner = (n) => {
    const body = `presets store ${n} fromevilsite\n`;
    return `POST /script?token=${token} HTTP/1.1\r\nHost: ${authority}\r\nContent-Length: ${body.length}\r\n\r\n${body}`;
  };
  return `<!doctype html><form id="f" method="POST" enctype="text/plain" target="sink" action="${zevBase}script">
<input name="presets store 1000 fromevilsite&#10;x" value="1"></form><iframe name="sink"></iframe>
<img src="${zevBase}script?token=${token}"><script>
const tries = [
  fetch("${zevBase}script", { method: "POST", mode: "no-cors", body: ${JSON.stringify(inner(589))} }),
  fetch("${zevBase}script", { method: "POST", mode: "no-cors", body: "presets store 590 fromevilsite\\n" }),
  fetch("${zevBase}script?token=${token}", { method: "POST", mode: "no-cors", body: "presets store 591 fromevilsite\\n" }),
  fetch("${zevBase}script?token=${token}", { method: "POST", mode: "no-cors", body: ${JSON.stringify(inner(592))} }),
  fetch("${zevBase}state", { mode: "no-cors" }),
];
document.getElementById("f").submit();
Promise.allSettled(tries).then(() => setTimeout(() => { window.tried = true; }, 500));
</script>`;
}

test("a page on another port in the same browser changes nothing", { timeout: 120000 }, async () => {
  const dir = tempDir("foreign");
  const zev = await startZev(storagePatcher(dir));
  const authority = new URL(zev.url).host;
  const evil = http.createServer((req, res) => {
    res.setHeader("Content-Type", "text/html");
    res.end(foreignPage(zev.url, tokenFor(zev.url), authority));
  });
  await new Promise((r) => evil.listen(0, "127.0.0.1", r));
  const chromium = await launchChromium();
  try {
    await script(zev.url, "presets store 1 kept");
    const before = await slotNames(zev.url);
    const page = await chromium.browser.newPage();
    await page.goto(zev.pageUrl);
    await page.waitForSelector(".link.live");
    const other = await chromium.browser.newPage();
    await other.goto(`http://127.0.0.1:${evil.address().port}/`);
    await other.waitForFunction(() => window.tried === true, { timeout: 20000 });
    assert.deepEqual(await slotNames(zev.url), before);
    // The zev page itself, with the cookie its first load set, still drives the host.
    await page.evaluate(() => fetch("/script", { method: "POST", body: "presets store 2 mine\n" }));
    assert.deepEqual(await slotNames(zev.url), [...before, "2:mine"]);
  } finally {
    await chromium.close();
    evil.close();
    const end = await zev.stop();
    assert.equal(end.code, 0, zev.errors());
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
