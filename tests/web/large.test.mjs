// The page at ten thousand clients: only the rows in view are drawn, sub-patchers
// collapse, the filter narrows the tree, values stay right for rows drawn later, and the
// storage window at 2,000 rows by 50 slots shows the right cells where it is scrolled.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

import { bigPatcher, parseShow, printed, script, startZev } from "./zev_server.mjs";
import { closePage, openPage, settled } from "./browser.mjs";

async function withBig(clients, body) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "zev-big-"));
  const zev = await startZev(bigPatcher(path.join(folder, "big.json"), clients));
  let opened = null;
  try {
    opened = await openPage(zev.pageUrl, { waitFor: "#node-presets" });
    await body({ zev, ...opened });
    assert.deepEqual(opened.problems, []);
  } finally {
    if (opened) await closePage(opened);
    await zev.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

const shownValue = (page, p) => page.$eval(`[data-path="${p}"] .controls`, (e) => e.dataset.text);
const rowCount = (page) => page.$$eval("#tree .node", (rows) => rows.length);
const toggle = (page, p) => page.click(`[data-path="${p}"] .toggle`);

test("ten thousand clients", { timeout: 240000 }, async () => {
  await withBig(10000, async ({ zev, page }) => {
    assert.equal(await page.$eval('[data-path="g0"] .toggle', (e) => e.getAttribute("aria-expanded")), "false", "collapsed at this size");
    assert.ok(await rowCount(page) < 100, "only the rows in view are drawn");

    // The filter finds a client deep in a sub-patcher, in any case.
    await page.type("#filter", "G317::INNER::");
    await page.waitForSelector('[data-path="g317::inner::deep"] .controls input');
    assert.equal(await shownValue(page, "g317::inner::deep"), await printed(zev.url, "g317::inner::deep"));
    assert.deepEqual(await page.$$eval("#tree .node", (rows) => rows.map((r) => r.dataset.path)), ["g317", "g317::inner", "g317::inner::deep"]);
    await page.click("#filter", { clickCount: 3 });
    await page.keyboard.press("Backspace");

    // A recall reaches a row in view and, later, a row scrolled into view.
    await toggle(page, "g0");
    await script(zev.url, "presets store 1 ; :set g0::v1 7.5 ; :set g399::v20 8.5");
    await settled(page);
    assert.equal(await shownValue(page, "g0::v1"), "7.5");
    await script(zev.url, "presets recall 1");
    await settled(page);
    assert.equal(await shownValue(page, "g0::v1"), await printed(zev.url, "g0::v1"));
    assert.equal(await page.$('[data-path="g399::v20"]'), null, "out of view, not drawn");
    await page.$eval("#tree", (t) => { t.scrollTop = t.scrollHeight; });
    await page.waitForSelector('[data-path="g399"] .toggle');
    await toggle(page, "g399");
    await page.$eval("#tree", (t) => { t.scrollTop = t.scrollHeight; });
    await page.waitForSelector('[data-path="g399::v20"] .controls input');
    assert.equal(await shownValue(page, "g399::v20"), await printed(zev.url, "g399::v20"));
    assert.notEqual(await printed(zev.url, "g399::v20"), "8.5");

    // Collapsed, changed, expanded: the value is the engine's.
    await page.$eval("#tree", (t) => { t.scrollTop = 0; });
    await settled(page);
    await toggle(page, "g0");
    assert.equal(await page.$('[data-path="g0::v1"]'), null);
    await script(zev.url, ":set g0::v1 0.125");
    await settled(page);
    await toggle(page, "g0");
    await page.waitForSelector('[data-path="g0::v1"] .controls');
    assert.equal(await shownValue(page, "g0::v1"), "0.125");
  });
});

test("the storage window at 2,000 rows by 50 slots", { timeout: 240000 }, async () => {
  await withBig(2000, async ({ zev, page }) => {
    const stores = [];
    for (let k = 1; k <= 50; ++k) stores.push(`:set g${k}::v${k % 24} ${k * 100}.5 ; presets store ${k}`);
    await script(zev.url, stores.join(" ; ") + " ; presets storagewindow");
    await page.waitForSelector('.window[data-kind="storage"] tbody tr[data-index]');
    const printedTable = parseShow((await script(zev.url, ":show storage presets")).text);
    const check = async (where) => {
      const shown = await page.$eval('.window[data-kind="storage"]', (w) => {
        const labels = [...w.querySelectorAll("thead th:not(.spacer)")].map((th) => th.firstChild ? th.firstChild.textContent.trim() : "");
        const rows = [...w.querySelectorAll("tbody tr[data-index]")].map((tr) => [Number(tr.dataset.index),
          [...tr.querySelectorAll("td:not(.spacer)")].map((td) => {
            const i = td.querySelector("input, select");
            if (i && i.type === "checkbox") return i.checked ? "[x]" : "[ ]";
            return i ? i.value : td.textContent;
          })]);
        return { labels, rows };
      });
      assert.ok(shown.rows.length > 0 && shown.rows.length < 120, `${where}: rows drawn ${shown.rows.length}`);
      assert.ok(shown.labels.length < 40, `${where}: columns drawn ${shown.labels.length}`);
      for (const [index, cells] of shown.rows) {
        shown.labels.forEach((label, c) => {
          const column = printedTable.labels.indexOf(label);
          assert.ok(column >= 0, `${where}: column ${label}`);
          assert.equal(cells[c].replace(/^\s+/, ""), printedTable.rows[index][column].replace(/^\s+/, "").replace(/\*$/, ""), `${where}: row ${index}, ${label}`);
        });
      }
      return shown;
    };
    await check("top left");
    await page.$eval('.window[data-kind="storage"] .window-scroll', (s) => { s.scrollTop = 1500 * 26; s.scrollLeft = 40 * 80; });
    await settled(page);
    const far = await check("row 1500, slot 40");
    assert.ok(far.rows.some(([i]) => i >= 1500) && far.labels.some((l) => /^4\d/.test(l)), JSON.stringify(far.labels));
  });
});
