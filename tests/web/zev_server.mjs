// Starts zev --serve on a patcher and talks to it: the helpers of the web view's tests.
import { spawn } from "node:child_process";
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
