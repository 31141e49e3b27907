// The page as a working tool: files, slot edits, views that follow the engine, errors in
// sight, names for every control, the keyboard and a narrow window. What the page does is
// checked against the engine's own answers (dump, getslotnamelist, getcurrent, :print).
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

import { demoPatcher, printed, script, startZev, zevBinary } from "./zev_server.mjs";
import { closePage, openPage, settled, typeInto } from "./browser.mjs";

const shots = process.env.ZEV_SHOTS || os.tmpdir();

// The demo patcher in a folder of its own, so that files saved from the page land there.
function demoCopy() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "zev-page-"));
  const patcher = path.join(folder, "demo.json");
  fs.copyFileSync(demoPatcher(), patcher);
  return { folder, patcher };
}

async function withPage(setup, body, pageOptions) {
  const { folder, patcher } = demoCopy();
  const zev = await startZev(patcher, ["--folder", folder]);
  if (setup) await script(zev.url, setup);
  const opened = await openPage(zev.pageUrl, pageOptions);
  try {
    await body({ zev, folder, ...opened });
    assert.deepEqual(opened.problems, []);
  } finally {
    await closePage(opened);
    await zev.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

const fourSlots = "presets store 1 ; :set volume 0.25 ; presets store 2 ; :set volume 0.75 ; presets store 3 ; " +
  ":set osc::freq 220. ; presets store 4 ; presets slotname 1 one ; presets slotname 3 three";

// What the engine holds of its slots, for comparing two runs.
async function slotState(url) {
  const { text } = await script(url, "presets getslotnamelist 1 ; presets getslotlist ; presets getlockedslots ; presets dump");
  return text;
}

const slot = (n, cls) => `.slots tr[data-slot="${n}"] .${cls}`;

// Each edit from the page against the same message sent by a script.
const edits = [
  { name: "delete", page: async (p) => p.click(slot(2, "delete")), line: "presets delete 2" },
  { name: "copy to the first free slot", page: async (p) => { await typeInto(p, ".edit-slot", "1"); await p.click(".slot-edit .copy"); }, line: "presets copy 1" },
  { name: "copy to a given slot", page: async (p) => { await typeInto(p, ".edit-slot", "3"); await typeInto(p, ".copy-to", "9"); await p.click(".slot-edit .copy"); }, line: "presets copy 3 9" },
  { name: "insert", page: async (p) => { await typeInto(p, ".edit-slot", "2"); await p.click(".slot-edit .insert"); }, line: "presets insert 2" },
  { name: "remove", page: async (p) => { await typeInto(p, ".edit-slot", "1"); await p.click(".slot-edit .remove"); }, line: "presets remove 1" },
  { name: "renumber", page: async (p) => p.click(".slot-edit .renumber"), line: "presets renumber" },
  { name: "lock all", page: async (p) => p.click(".slot-edit .lockall"), line: "presets lockall 1" },
  { name: "unlock all", page: async (p) => p.click(".slot-edit .unlockall"), line: "presets lockall 0" },
  { name: "clear", page: async (p) => p.click(".slot-edit .clear"), line: "presets clear" },
];

test("slot edits from the page do what their messages do", { timeout: 180000 }, async () => {
  const twin = await startZev(demoPatcher());
  try {
    await script(twin.url, fourSlots + " ; presets delete 3 ; presets lock 4 1");
    await withPage(fourSlots + " ; presets delete 3 ; presets lock 4 1", async ({ zev, page }) => {
      for (const edit of edits) {
        await edit.page(page);
        await settled(page);
        await script(twin.url, edit.line);
        assert.equal(await slotState(zev.url), await slotState(twin.url), edit.name);
        const rows = await page.$$eval(".slots tbody tr", (r) => r.map((x) => x.dataset.slot).join(" "));
        assert.match((await script(zev.url, "presets getslotlist")).text, new RegExp(`slotlist${rows ? " " + rows : ""}\\n`), `${edit.name}: the table`);
      }
    });
  } finally {
    await twin.stop();
  }
});

test("files saved from the page, the unsaved mark and the current file", { timeout: 120000 }, async () => {
  await withPage(null, async ({ zev, folder, page }) => {
    await page.click(".store-new");
    await settled(page);
    for (const name of ["set.xml", "set.json"]) {
      await typeInto(page, ".save-name", name);
      await page.click(".save-as");
      await settled(page);
      assert.ok(fs.existsSync(path.join(folder, name)), name + " is on disk");
      const shown = execFileSync(path.join(path.dirname(zevBinary), "vexiltool"), ["show", path.join(folder, name)], { encoding: "utf8" });
      assert.match(shown, /volume/, name + " reads back");
      assert.equal(await page.$eval(".storage h2 .file", (e) => e.textContent), `${name} (${name.endsWith(".xml") ? "XML" : "JSON"})`);
    }
    // Save writes the current file again.
    await script(zev.url, ":set volume 0.125 ; presets store 1");
    await page.click(".files .save");
    await settled(page);
    assert.match(execFileSync(path.join(path.dirname(zevBinary), "vexiltool"), ["show", path.join(folder, "set.json")], { encoding: "utf8" }), /0\.125/);
    // The unsaved mark follows store, write and read; Open reads a file from zev's list.
    const marked = () => page.$eval(".storage h2 .unsaved", (e) => !e.hidden);
    assert.equal(await marked(), false, "saved");
    await script(zev.url, "presets store 2");
    await settled(page);
    assert.equal(await marked(), true, "after a store");
    await page.click(".open-list");
    await settled(page);
    await page.select(".open-list", "set.xml");
    await page.click(".open-file");
    await settled(page);
    assert.equal(await marked(), false, "after a read");
    assert.equal(await page.$eval(".storage h2 .file", (e) => e.textContent), "set.xml (XML)");
    assert.match((await script(zev.url, "presets getslotlist")).text, /slotlist 1\n/);
  });
});

test("the page shows what the engine holds", { timeout: 120000 }, async () => {
  await withPage(fourSlots, async ({ zev, page }) => {
    // A recall after an interpolation drag moves the slider to the recalled end.
    const position = await page.$(".interp .position");
    const box = await position.boundingBox();
    await page.mouse.click(box.x + box.width * 0.77, box.y + box.height / 2);
    await settled(page);
    for (const [line, expected] of [["presets recall 2", "1"], ["presets recall 1", "0"], ["presets recall 1 2 0.25", "0.25"]]) {
      await script(zev.url, line);
      await settled(page);
      assert.equal(await page.$eval(".interp .position", (e) => e.value), expected, line);
    }
    // A recallmulti is a mix, not a recalled slot.
    await script(zev.url, "presets recall 3");
    const pad = await (await page.$("canvas.morph")).boundingBox();
    await page.mouse.click(pad.x + pad.width / 2, pad.y + pad.height / 2);
    await settled(page);
    assert.match(await page.$eval(".storage .where", (e) => e.textContent), /^mix of 1 \(\d+%\), 2/);
    assert.equal(await page.$$eval(".slots tr.current-slot", (r) => r.length), 0);
    // A press on a point is that slot's plain recall.
    const point = await page.evaluate(() => window.zevView.pads.presets.points[2]);
    await page.mouse.click(pad.x + point[0] * pad.width, pad.y + point[1] * pad.height);
    await settled(page);
    assert.match((await script(zev.url, "presets getcurrent")).text, /current 2\n/);
    assert.equal(await page.$eval(".storage .where", (e) => e.textContent), "slot 2");

    // A box no storage object holds is dimmed and marked; a value being typed meanwhile stays.
    await page.click('[data-path="volume"] .atom', { clickCount: 3 });
    await page.keyboard.type("0.7");
    await script(zev.url, ":new knob numbox");
    await page.waitForSelector('[data-path="knob"].unstored');
    assert.equal(await page.$eval('[data-path="volume"] .atom', (e) => e.value), "0.7");
    await page.keyboard.press("Escape");
    assert.equal(await page.$eval('[data-path="volume"]', (e) => e.classList.contains("unstored")), false);

    // Refused input stays in sight and the field shows what the engine holds.
    for (const typed of ["1e999", "1,5", "abc"]) {
      await typeInto(page, '[data-path="volume"] .atom', typed);
      const field = await page.$eval('[data-path="volume"] .atom', (e) => [e.value, e.getAttribute("aria-invalid")]);
      assert.deepEqual(field, [await printed(zev.url, "volume"), "true"], typed);
      assert.match(await page.$eval("#status", (e) => e.textContent), /not a number/);
    }
    // Six significant digits shown, the full text on focus.
    await script(zev.url, ":set volume 0.886");
    await settled(page);
    assert.equal(await page.$eval('[data-path="volume"] .atom', (e) => e.value), "0.886");
    await page.focus('[data-path="volume"] .atom');
    assert.equal(await page.$eval('[data-path="volume"] .atom', (e) => e.value), await printed(zev.url, "volume"));

    // A half-typed slot name survives redraws and is not sent by them.
    await page.click(slot(1, "slot-name"), { clickCount: 3 });
    await page.keyboard.type("half typ");
    await script(zev.url, ":set volume 0.3 ; presets store 5 ; presets slotname 1 other ; presets recall 2");
    await settled(page);
    assert.equal(await page.$eval(slot(1, "slot-name"), (e) => e.value), "half typ");
    assert.match((await script(zev.url, "presets getslotnamelist 1")).text, /slotname 1 other\n/);
    await page.keyboard.press("Escape");
    await settled(page);
    assert.equal(await page.$eval(slot(1, "slot-name"), (e) => e.value), "other", "Escape gives the field back to the engine");
    assert.match((await script(zev.url, "presets getslotnamelist 1")).text, /slotname 1 other\n/);

    // An error shows beside the control that caused it.
    await script(zev.url, "presets lock 1 1");
    await settled(page);
    await page.click(slot(1, "delete"));
    await settled(page);
    assert.match(await page.$eval('.slots tr[data-slot="1"] .beside-error', (e) => e.textContent), /cannot delete locked slot/);
    assert.match(await page.$eval("#status", (e) => e.textContent), /cannot delete locked slot/);
    assert.ok(await page.$eval("#console", (e) => [...e.querySelectorAll(".line.error")].some((l) => /cannot delete locked slot/.test(l.textContent))));
    await page.screenshot({ path: path.join(shots, "webview-error.png") });

    // Number keys recall slots while no field has the focus.
    await page.evaluate(() => document.activeElement.blur());
    await page.keyboard.press("3");
    await settled(page);
    assert.match((await script(zev.url, "presets getcurrent")).text, /current 3\n/);
  });
});

test("every control has a name, the pad takes the keyboard, a narrow window does not scroll sideways", { timeout: 120000 }, async () => {
  await withPage(fourSlots + " ; presets clientwindow ; presets storagewindow", async ({ zev, page }) => {
    await page.waitForSelector('.window[data-kind="storage"]');
    const unnamed = await page.$$eval("input, button, select, canvas, textarea", (all) => all.filter((e) => {
      const name = e.getAttribute("aria-label") || e.getAttribute("title") || (e.labels && [...e.labels].map((l) => l.textContent).join("").trim()) ||
        (e.tagName === "BUTTON" && e.textContent.trim());
      return !name;
    }).map((e) => e.outerHTML.slice(0, 120)));
    assert.deepEqual(unnamed, []);

    // Tab reaches the pad; the arrow keys move its cursor by a fiftieth and send the blend.
    await page.evaluate(() => document.activeElement.blur());
    let reached = false;
    for (let i = 0; i < 400 && !reached; ++i) {
      await page.keyboard.press("Tab");
      reached = await page.evaluate(() => document.activeElement && document.activeElement.matches("canvas.morph"));
    }
    assert.ok(reached, "the pad is reached by Tab");
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("ArrowUp");
    await settled(page);
    const pointer = await page.evaluate(() => window.zevView.pads.presets.pointer);
    assert.ok(Math.abs(pointer[0] - 0.54) < 1e-9 && Math.abs(pointer[1] - 0.48) < 1e-9, String(pointer));
    assert.match(await page.$eval(".storage .where", (e) => e.textContent), /^mix of /);
    await page.keyboard.press("Enter");
    await settled(page);
    assert.match((await script(zev.url, "presets getslotnamelist 1")).text, /slotname 5 "?mix 1 2 3 4"?\n/);

    await page.setViewport({ width: 390, height: 844 });
    await settled(page);
    const widths = await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
    assert.ok(widths[0] <= widths[1], `no sideways scroll at 390 px: ${widths}`);
    await page.screenshot({ path: path.join(shots, "webview-narrow.png"), fullPage: true });
  });
});

test("a stopped server leaves the controls disabled", { timeout: 60000 }, async () => {
  const zev = await startZev(demoPatcher());
  const opened = await openPage(zev.pageUrl);
  try {
    await zev.stop();
    await opened.page.waitForSelector("#live:disabled");
    const enabled = await opened.page.$$eval("main input, main button, main select, #command", (all) => all.filter((e) => !e.matches(":disabled")).length);
    assert.equal(enabled, 0);
    assert.match(await opened.page.$eval("#link", (e) => e.textContent), /lost/);
  } finally {
    await closePage(opened);
  }
});

test("slider ranges, undo, fades and Ctrl+S", { timeout: 120000 }, async () => {
  await withPage("presets store 1 ; :set volume 0.9 ; presets store 2 ; presets writejson set.json", async ({ zev, folder, page }) => {
    const range = (p) => page.$eval(`[data-path="${p}"] .slider`, (e) => [Number(e.min), Number(e.max)]);
    // No range of its own: 0..1 for 0.9, widened to the next power of ten, kept over a reload.
    assert.deepEqual(await range("volume"), [0, 1]);
    await script(zev.url, ":set volume 3.5");
    await settled(page);
    assert.deepEqual(await range("volume"), [0, 10]);
    await script(zev.url, ":set volume 0.5");
    await page.reload();
    await page.waitForSelector('[data-path="volume"] .slider');
    assert.deepEqual(await range("volume"), [0, 10], "the same range after a reload");
    // The client's own range.
    await script(zev.url, "osc::freq minimum 100. ; osc::freq maximum 2000.");
    await settled(page);
    assert.deepEqual(await range("osc::freq"), [100, 2000]);

    // A store over a used slot just happens while zev keeps an undo history; Ctrl+Z undoes it.
    await script(zev.url, ":set volume 0.25");
    await page.click(slot(1, "store"));
    await settled(page);
    assert.match(await page.$eval("#status", (e) => e.textContent), /Ctrl\+Z/);
    // The page learns that from its state, without a line of its own in the console.
    assert.doesNotMatch(await page.$eval("#console", (e) => e.textContent), /undolimit/);
    await page.evaluate(() => document.activeElement.blur());
    await page.keyboard.down("Control");
    await page.keyboard.press("z");
    await page.keyboard.up("Control");
    await settled(page);
    assert.match((await script(zev.url, "presets getstoredvalue volume 1")).text, /volume 0\.5\n/);
    // The steps are named on their buttons; redo takes the store again.
    assert.equal(await page.$eval(".history .redo", (e) => e.textContent), "redo store 1");
    await page.click(".history .redo");
    await settled(page);
    assert.match((await script(zev.url, "presets getstoredvalue volume 1")).text, /volume 0\.25\n/);
    assert.equal(await page.$eval(".history .undo", (e) => e.textContent), "undo store 1");

    // A fade to slot 2 ends there (the host's time moved on by :wait).
    await script(zev.url, "presets recall 1");
    await typeInto(page, ".fade-time", "0.2");
    await page.click(slot(2, "fade"));
    await settled(page);
    await script(zev.url, ":wait 0.3");
    await settled(page);
    assert.equal(await page.$eval('[data-path="volume"] .controls', (e) => e.dataset.text), await printed(zev.url, "volume"));
    assert.match((await script(zev.url, "presets getcurrent")).text, /current 2\n/);

    // Ctrl+S writes the current file again.
    await script(zev.url, ":set volume 0.125 ; presets store 3");
    await page.keyboard.down("Control");
    await page.keyboard.press("s");
    await page.keyboard.up("Control");
    await settled(page);
    assert.match(execFileSync(path.join(path.dirname(zevBinary), "vexiltool"), ["show", path.join(folder, "set.json")], { encoding: "utf8" }), /0\.125/);
  });
});
