// The page in Debian's chromium, headless, driven by puppeteer-core: the helpers of the
// browser tests and of the browser benchmark.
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

export async function openPage(url, { width = 1280, height = 1000, waitFor = "#node-volume .controls input" } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "zev-chromium-"));
  const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM, headless: true,
                                           args: chromiumArgs(profile), userDataDir: profile });
  const page = await browser.newPage();
  const problems = [];
  page.on("pageerror", (e) => problems.push(e.message));
  // The page asks before a clear, a store over a slot, or leaving with unsaved changes: yes.
  page.on("dialog", (d) => d.accept());
  await page.setViewport({ width, height });
  await page.goto(url);
  await page.waitForSelector(".link.live");
  if (waitFor) await page.waitForSelector(waitFor);
  return { browser, page, problems, profile };
}

// Waits until everything the page sent has been answered and the update it caused has
// been drawn.
export async function settled(page) {
  await page.evaluate(() => window.zevView.settled());
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 50))));
}

export async function typeInto(page, selector, text) {
  await page.click(selector, { clickCount: 3 });
  await page.keyboard.type(text);
  await page.keyboard.press("Tab");
  await settled(page);
}


export async function closePage({ browser, profile }) {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
