// The web view in a real browser: Debian's chromium, headless, driven by puppeteer-core.
// The page is used as a person would (controls, buttons, the pad, the windows), and what
// it shows is checked against :print and :show for the same state.
import { test } from "node:test";
import assert from "node:assert/strict";
import os from "node:os";
import path from "node:path";

import { demoPatcher, parseShow, printed, script, startZev } from "./zev_server.mjs";
import { multiValue } from "./recallmulti.mjs";
import { closePage, openPage, settled, typeInto } from "./browser.mjs";

const shots = process.env.ZEV_SHOTS || os.tmpdir();
const clients = ["volume", "osc::freq", "osc::shape"];

// What the page shows of each client: the value text it holds, and its controls' values.
async function pageValues(page) {
  return page.evaluate((paths) => Object.fromEntries(paths.map((p) => {
    const box = document.querySelector(`[data-path="${p}"] .controls`);
    return [p, { text: box.dataset.text, controls: [...box.querySelectorAll(".atom")].map((c) => c.dataset.full) }];
  })), clients);
}

async function expectAgreement(page, url) {
  const shown = await pageValues(page);
  for (const p of clients) {
    const text = await printed(url, p);
    assert.equal(shown[p].text, text, `${p} as the page holds it`);
    assert.equal(shown[p].controls.join(" "), text, `${p} as its controls show it`);
  }
  return shown;
}

// The same, read from what the page draws.
async function pageWindow(page, kind) {
  return page.evaluate((kind) => {
    const w = document.querySelector(`.window[data-kind="${kind}"]`);
    if (!w) return null;
    const cellText = (td) => {
      let text;
      const input = td.querySelector("input, select");
      if (input && input.type === "checkbox") text = input.checked ? "[x]" : "[ ]";
      else if (input) text = input.value;
      else text = td.textContent;
      const mark = td.classList.contains("marked") && text !== "" ? "*" : "";
      return " ".repeat(2 * Number(td.dataset.indent || 0)) + text + mark;
    };
    return {
      title: w.querySelector(".window-title").textContent,
      labels: [...w.querySelectorAll("th")].map((th) => th.firstChild ? th.firstChild.textContent.trim() : ""),
      tints: [...w.querySelectorAll("th")].map((th) => {
        const t = th.querySelector(".tint");
        return t ? Number(t.textContent.trim().replace("%", "")) / 100 : 0;
      }),
      rows: [...w.querySelectorAll("tbody tr")].map((tr) => [...tr.querySelectorAll("td")].map(cellText)),
      colours: [...w.querySelectorAll("tbody tr:first-child td")].map((td) => td.style.background),
    };
  }, kind);
}

async function expectWindowAgreement(page, url, kind) {
  const shown = await pageWindow(page, kind);
  assert.ok(shown, `the ${kind} window is on the page`);
  const { text } = await script(url, `:show ${kind} presets`);
  const printedTable = parseShow(text);
  assert.equal(shown.title, printedTable.title);
  assert.deepEqual(shown.labels, printedTable.labels);
  assert.deepEqual(shown.rows, printedTable.rows);
  assert.deepEqual(shown.tints, printedTable.tints);
  return shown;
}

async function storedValues(url) {
  const values = {};
  for (const p of clients) {
    const text = await printed(url, p);
    values[p] = text.split(" ").map((w) => (Number.isNaN(Number(w)) ? w : Number(w)));
  }
  return values;
}

test("the demo patcher played in a browser", { timeout: 120000 }, async () => {
  const zev = await startZev(demoPatcher());
  const opened = await openPage(zev.pageUrl);
  const { page, problems } = opened;
  try {
    await page.screenshot({ path: path.join(shots, "webview-start.png") });

    // Slot 1 from the controls as they are, slot 2 after moving them.
    await typeInto(page, ".store-slot", "1");
    await page.click(".store-new");
    await settled(page);
    const slot1 = await storedValues(zev.url);
    await typeInto(page, '[data-path="volume"] .atom', "0.75");
    await typeInto(page, '[data-path="osc::freq"] .atom', "880.5");
    await typeInto(page, '[data-path="osc::shape"] .atom', "saw");
    const slider = await page.$('[data-path="volume"] .slider');
    const box = await slider.boundingBox();
    await page.mouse.click(box.x + box.width * 0.2, box.y + box.height / 2);
    await settled(page);
    await expectAgreement(page, zev.url);
    await typeInto(page, ".store-slot", "2");
    await page.click(".store-new");
    await settled(page);
    const slot2 = await storedValues(zev.url);
    assert.notDeepEqual(slot1, slot2);
    assert.equal(await page.$$eval(".slots tbody tr", (rows) => rows.length), 2);

    // Name and lock slot 2 in its row; the slot table agrees with the storage object's reports.
    await typeInto(page, '.slots tr[data-slot="2"] .slot-name', "loud");
    await page.click('.slots tr[data-slot="2"] .slot-lock');
    await settled(page);
    const reports = (await script(zev.url, "presets getslotlist ; presets getslotnamelist 1 ; presets getlockedslots")).text;
    const slotRows = await page.$$eval(".slots tbody tr", (rows) => rows.map((r) => ({
      n: r.dataset.slot, name: r.querySelector(".slot-name").value, locked: r.querySelector(".slot-lock").checked })));
    assert.match(reports, new RegExp(`presets: slotlist ${slotRows.map((r) => r.n).join(" ")}\n`));
    assert.match(reports, /presets: slotname 2 loud\n/);
    assert.match(reports, /presets: lockedslots 2\n/);
    assert.deepEqual(slotRows.map((r) => [r.name, r.locked]), [["", false], ["loud", true]]);

    // Recall with the slot's button.
    await page.click('.slots tr[data-slot="1"] .recall');
    await settled(page);
    assert.deepEqual(await storedValues(zev.url), slot1);
    await expectAgreement(page, zev.url);

    // The pad: drag from near one point towards the other, and check the blend.
    const pad = await page.$("canvas.morph");
    const r = await pad.boundingBox();
    const points = await page.evaluate(() => window.zevView.pads.presets.points);
    const at = ([x, y]) => [r.x + x * r.width, r.y + y * r.height];
    const [sx, sy] = at([points[1][0] + 0.1, points[1][1] + 0.1]);
    const [ex, ey] = at([points[1][0] * 0.35 + points[2][0] * 0.65 + 0.15, points[1][1] * 0.35 + points[2][1] * 0.65]);
    await page.mouse.move(sx, sy);
    await page.mouse.down();
    for (let i = 1; i <= 8; ++i) await page.mouse.move(sx + ((ex - sx) * i) / 8, sy + ((ey - sy) * i) / 8);
    await page.mouse.up();
    await settled(page);
    const morph = await page.evaluate(() => window.zevView.lastMorph);
    assert.equal(morph.path, "presets");
    const pointer = await page.evaluate(() => window.zevView.pads.presets.pointer);
    const d = [1, 2].map((n) => Math.hypot(points[n][0] - pointer[0], points[n][1] - pointer[1]));
    const w1 = d[0] ** -2 / (d[0] ** -2 + d[1] ** -2);
    assert.ok(Math.abs(Number(morph.atoms[0]) - (1 + w1)) < 2e-4, `weights by inverse distance: ${morph.atoms}`);
    assert.ok(Math.abs(Number(morph.atoms[1]) - (2 + (1 - w1))) < 2e-4);
    for (const p of clients) {
      const expected = multiValue(morph.atoms, { 1: slot1[p], 2: slot2[p] });
      const got = (await printed(zev.url, p)).split(" ").map((w) => (Number.isNaN(Number(w)) ? w : Math.fround(Number(w))));
      assert.deepEqual(got, expected, `${p} after recallmulti ${morph.atoms.join(" ")}`);
    }
    await expectAgreement(page, zev.url);
    await page.screenshot({ path: path.join(shots, "webview-morph.png") });

    // A point dragged elsewhere (Alt held) stays there for the session, a reload included.
    const [px, py] = at(points[2]);
    await page.keyboard.down("Alt");
    await page.mouse.move(px, py);
    await page.mouse.down();
    await page.mouse.move(px - r.width * 0.2, py - r.height * 0.1, { steps: 4 });
    await page.mouse.up();
    await page.keyboard.up("Alt");
    const moved = await page.evaluate(() => window.zevView.pads.presets.points[2]);
    assert.ok(Math.abs(moved[0] - (points[2][0] - 0.2)) < 0.02 && Math.abs(moved[1] - (points[2][1] - 0.1)) < 0.02, String(moved));
    await page.reload();
    await page.waitForSelector(".link.live");
    await page.waitForSelector("canvas.morph");
    assert.deepEqual(await page.evaluate(() => window.zevView.pads.presets.points[2]), moved);

    // The interpolation slider sends the storage object's recall a b x.
    const position = await page.$(".interp .position");
    const pb = await position.boundingBox();
    await page.mouse.click(pb.x + pb.width * 0.5, pb.y + pb.height / 2);
    await settled(page);
    const current = await page.$eval(".storage .where", (e) => e.textContent);
    assert.match(current, /^between 1 and 2 at 0\.5\d*$/);
    await expectAgreement(page, zev.url);

    // The storage window: opened with its button, drawn as :show prints it, a cell edited.
    await page.click(".storage-window");
    await settled(page);
    await expectWindowAgreement(page, zev.url, "storage");
    const cell = '.window[data-kind="storage"] tr[data-row="volume"] td[data-column="1"] input';
    await typeInto(page, cell, "0.125");
    await page.evaluate(() => window.zevView.send("presets getstoredvalue volume 1"));
    await settled(page);
    const edited = await expectWindowAgreement(page, zev.url, "storage");
    assert.equal(edited.rows.find((row) => row[1].trim() === "volume")[2].replace("*", ""), "0.125");
    const consoleText = await page.$eval("#console", (e) => e.textContent);
    assert.match(consoleText, /presets: volume 0\.125/, "the reply to getstoredvalue reaches the console");
    await page.screenshot({ path: path.join(shots, "webview-storage-window.png") });

    // The client window, a menu edited, then both closed with their buttons.
    await page.click(".client-window");
    await settled(page);
    await expectWindowAgreement(page, zev.url, "clients");
    await page.select('.window[data-kind="clients"] tr[data-row="volume"] td[data-column="interp"] select', "exponential curve");
    await settled(page);
    const clientsShown = await expectWindowAgreement(page, zev.url, "clients");
    assert.ok(clientsShown.rows.some((row) => row[1].trim() === "volume" && row.includes("exponential curve")), JSON.stringify(clientsShown.rows));
    await page.click('.window[data-kind="clients"] tr[data-row="freq"] td[data-column="active"] input');
    await settled(page);
    const inactive = await expectWindowAgreement(page, zev.url, "clients");
    assert.equal(inactive.rows.find((row) => row[1].trim() === "freq")[0], "[ ]");
    assert.match((await script(zev.url, "presets getactive osc::freq")).text, /presets: active osc::freq 0/);
    await page.screenshot({ path: path.join(shots, "webview-windows.png"), fullPage: true });
    await page.click(".client-window");
    await settled(page);
    await page.click(".storage-window");
    await settled(page);
    assert.equal(await page.$$eval(".window", (w) => w.length), 0);

    // The command line takes script lines; the console shows their output and problems.
    await page.type("#command", "presets getslotlist ; nosuchbox bang ; presets recal 1");
    await page.keyboard.press("Enter");
    await settled(page);
    const after = await page.$eval("#console", (e) => e.textContent);
    assert.match(after, /presets: slotlist 1 2/);
    assert.match(after, /zev: 1: no box at nosuchbox/);
    const problemLines = await page.$$eval("#console .problem", (lines) => lines.map((l) => l.textContent));
    assert.ok(problemLines.includes('zev: 1: presets does not understand "recal"'), problemLines.join("\n"));
    assert.deepEqual(problems, []);
  } finally {
    await closePage(opened);
    const end = await zev.stop();
    assert.equal(end.code, 0, zev.errors());
  }
});
