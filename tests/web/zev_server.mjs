// Starts zev --serve on a patcher and talks to it: the helpers of the web view's tests.
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

export const zevBinary = process.env.ZEV;
export const examples = process.env.ZEV_EXAMPLES;

// The token of each server started, by its origin.
const tokens = new Map();
export function tokenFor(url) { return URL.canParse(url) ? tokens.get(new URL(url).origin) : undefined; }
export function authorization(url) { return { Authorization: "Token " + tokenFor(url) }; }

// Requests to a server started here carry its token, as its page's requests do.
const plainFetch = globalThis.fetch;
globalThis.fetch = (input, init = {}) => {
  const token = tokenFor(String(input));
  if (!token) return plainFetch(input, init);
  return plainFetch(input, { ...init, headers: { ...authorization(String(input)), ...(init.headers || {}) } });
};

// A running zev --serve; url is the address its first line says, pageUrl that address
// with the token, as a user opens it.
export async function startZev(patcher, extra = []) {
  const child = spawn(zevBinary, ["--serve", "0", ...extra, patcher], { stdio: ["ignore", "pipe", "pipe"] });
  let out = "", err = "";
  child.stderr.on("data", (d) => { err += d; });
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("zev did not start: " + err)), 20000);
    child.stdout.on("data", (d) => {
      out += d;
      const m = out.match(/^serving (http:\/\/\S+\/)\?token=(\S+)\n/);
      if (m) {
        clearTimeout(timer);
        tokens.set(new URL(m[1]).origin, m[2]);
        resolve(m[1]);
      }
    });
    child.on("exit", (code) => reject(new Error(`zev ended (${code}): ${err}`)));
  });
  const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  return {
    url, child, pageUrl: url + "?token=" + tokenFor(url),
    output: () => out,
    errors: () => err,
    // Ends the run as a user would, and answers its exit status.
    async stop() {
      child.kill("SIGINT");
      return exited;
    },
  };
}

export async function script(url, lines) {
  const res = await fetch(url + "script", { method: "POST", body: lines + "\n" });
  return { status: res.status, text: await res.text() };
}

// The value :print gives, as text ("PATH = ATOMS").
export async function printed(url, clientPath) {
  const { text } = await script(url, ":print " + clientPath);
  const prefix = clientPath + " =";
  const line = text.split("\n").find((l) => l.startsWith(prefix));
  return line === undefined ? undefined : line.slice(prefix.length).trim();
}

export function demoPatcher() { return path.join(examples, "demo.json"); }

// A window as :show prints it, cut into cells; the tints from its rule.
export function parseShow(text) {
  const lines = text.split("\n").filter((l) => l.length);
  const labels = (lines[1] + " ").split(" | ").map((c) => c.trim());
  const tints = lines[2].split("-+-").map((part) => (part.startsWith("=") ? Number(part.slice(1).replace(/=+$/, "")) : 0));
  const rows = lines.slice(3).map((l) => (l + " ").split(" | ").map((c) => c.trimEnd()));
  rows.forEach((r) => { while (r.length < labels.length) r.push(""); });
  return { title: lines[0], labels, tints, rows };
}

// A patcher of clients in sub-patchers of 25: in each, 24 vexils v0..v23 (values from
// their number) and a patcher inner holding one more, deep; one storage object on top.
export function bigPatcher(file, clients) {
  const groups = [];
  for (let g = 0, n = 0; n < clients; ++g) {
    const boxes = [];
    for (let i = 0; i < 24 && n < clients; ++i, ++n) boxes.push({ class: "vexil", varname: "v" + i, value: [n / 10 + 0.5] });
    if (n < clients) {
      boxes.push({ class: "patcher", varname: "inner", patcher: { boxes: [{ class: "vexil", varname: "deep", value: [n + 0.25] }] } });
      ++n;
    }
    groups.push({ class: "patcher", varname: "g" + g, patcher: { boxes } });
  }
  const top = { class: "vexilstorage", varname: "presets", args: ["presets", "@autorestore", 0, "@savemode", 0] };
  fs.writeFileSync(file, JSON.stringify({ patcher: { name: "big", boxes: [top, ...groups] } }));
  return file;
}
