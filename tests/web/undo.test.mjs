// Undo from the page: a store over a used slot, taken back with Ctrl+Z and done again with
// Ctrl+Shift+Z; each time the slot's values in the engine and in the page's storage window
// agree, and the page holds the names of the steps an undo and a redo would take.
import { test } from "node:test";
import assert from "node:assert/strict";

import { demoPatcher, script, startZev } from "./zev_server.mjs";
import { closePage, openPage, settled } from "./browser.mjs";

// What the page's storage window shows in a cell, without the mark.
function shownCell(page, row, column) {
  return page.$eval(`.window[data-kind="storage"] tr[data-row="${row}"] td[data-column="${column}"]`, (td) => {
    const input = td.querySelector("input");
    return (input ? input.value : td.textContent).replace("*", "").trim();
  });
}

async function stored(url) {
  return (await script(url, "presets getstoredvalue volume 1")).text.trim().replace("presets: volume ", "");
}

const steps = (page) => page.evaluate(() => [window.zevView.storages.presets.undo, window.zevView.storages.presets.redo]);

async function chord(page, shift) {
  await page.evaluate(() => document.activeElement && document.activeElement.blur());
  await page.keyboard.down("Control");
  if (shift) await page.keyboard.down("Shift");
  await page.keyboard.press("z");
  if (shift) await page.keyboard.up("Shift");
  await page.keyboard.up("Control");
  await settled(page);
}

test("a store over a slot undone and redone from the page", { timeout: 120000 }, async () => {
  const zev = await startZev(demoPatcher());
  const opened = await openPage(zev.pageUrl);
  const { page } = opened;
  try {
    await script(zev.url, "presets store 1 ; presets storagewindow");
    await settled(page);
    await page.waitForSelector('.window[data-kind="storage"]');
    assert.deepEqual(await steps(page), ["store 1", null]);

    await script(zev.url, ":set volume 0.25");
    await page.click('.slots tr[data-slot="1"] .store');
    await settled(page);
    assert.equal(await stored(zev.url), "0.25");
    assert.equal(await shownCell(page, "volume", "1"), "0.25");
    assert.deepEqual(await steps(page), ["store 1", null]);

    await chord(page, false);
    assert.equal(await stored(zev.url), "0.5", "the slot's value is back");
    assert.equal(await shownCell(page, "volume", "1"), "0.5", "and the page shows it");
    assert.deepEqual(await steps(page), ["store 1", "store 1"]);

    await chord(page, true);
    assert.equal(await stored(zev.url), "0.25");
    assert.equal(await shownCell(page, "volume", "1"), "0.25");
    assert.deepEqual(opened.problems, []);
  } finally {
    await closePage(opened);
    await zev.stop();
  }
});
