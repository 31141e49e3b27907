// The page opened in chromium (chromium.mjs) and used: the helpers of the browser tests
// and of the browser benchmark.
import { launchChromium } from "./chromium.mjs";

export async function openPage(url, { width = 1280, height = 1000, waitFor = "#node-volume .controls input" } = {}) {
  const chromium = await launchChromium();
  const page = await chromium.browser.newPage();
  const problems = [];
  page.on("pageerror", (e) => problems.push(e.message));
  // The page asks before a clear, a store over a slot, or leaving with unsaved changes: yes.
  page.on("dialog", (d) => d.accept());
  await page.setViewport({ width, height });
  await page.goto(url);
  await page.waitForSelector(".link.live");
  if (waitFor) await page.waitForSelector(waitFor);
  return { browser: chromium.browser, chromium, page, problems };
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


export async function closePage({ chromium }) { await chromium.close(); }
