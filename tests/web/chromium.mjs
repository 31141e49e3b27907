// Debian's chromium, headless, for the browser tests (puppeteer-core drives it).
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

export function chromiumArgs(profile) {
  const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile];
  // The sandbox needs user namespaces that root does not get; as anyone else it stays on.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return args;
}

// A browser with a profile of its own; close() removes both.
export async function launchChromium() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "zev-chromium-"));
  const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM, headless: true,
                                           args: chromiumArgs(profile), userDataDir: profile });
  return {
    browser,
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}
