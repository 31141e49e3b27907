// What a person meets in the page at 1,000, 10,000 and 100,000 clients, in chromium:
// the time to the first drawn tree, the DOM's size, a recall click until the recalled
// values in view are drawn, the updates drawn per second while the interpolation slider
// is dragged, a filter keystroke until the list is drawn again, and the frames while the
// tree is scrolled through. Each figure is checked to be the work it names (the values
// drawn are the engine's, the filter found its rows).
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

import { bigPatcher, printed, script, startZev } from "./zev_server.mjs";
import { closePage, openPage } from "./browser.mjs";

const sizes = (process.argv[2] || "1000,10000,100000").split(",").map(Number);
const DRAG_SECONDS = 3;

function check(ok, what) { if (!ok) throw new Error("the benchmark's work was not done: " + what); }

// Gives every client a value other than its slot-1 value and stores it as slot 2, in
// requests small enough for the server's limit on a body.
async function twoSlots(url, clients) {
  await script(url, "presets store 1");
  let lines = [];
  const flush = async () => {
    if (lines.length) {
      const answer = await script(url, lines.join("\n"));
      check(answer.status === 200, `the values were set (${answer.status} ${answer.text.slice(0, 200)})`);
    }
    lines = [];
  };
  for (let n = 0, g = 0; n < clients; ++g) {
    for (let i = 0; i < 24 && n < clients; ++i, ++n) {
      lines.push(`:set g${g}::v${i} ${n + 1000}.5`);
      if (lines.length >= 1500) await flush();
    }
    if (n < clients) { lines.push(`:set g${g}::inner::deep ${n + 1000}.25`); ++n; }
  }
  await flush();
  await script(url, "presets store 2");
}

// Milliseconds from running act in the page until done() holds after a frame.
function timed(page, act, done, args) {
  return page.evaluate(async (act, done, args) => {
    const run = new Function("args", act), holds = new Function("args", done);
    const t0 = performance.now();
    run(args);
    for (;;) {
      await new Promise((r) => requestAnimationFrame(r));
      if (holds(args)) return performance.now() - t0;
      if (performance.now() - t0 > 60000) return NaN;
    }
  }, act, done, args);
}

async function measure(clients) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "zev-bench-"));
  const zev = await startZev(bigPatcher(path.join(folder, "big.json"), clients));
  const result = { clients };
  let opened = null;
  try {
    await twoSlots(zev.url, clients);
    opened = await openPage(zev.pageUrl, { waitFor: null, width: 1280, height: 1000 });
    const { page } = opened;
    page.setDefaultTimeout(180000);
    await page.waitForSelector("#tree .node");
    // The first tree drawn, from the start of the navigation.
    await page.reload();
    await page.waitForFunction(() => document.querySelector("#tree .node.patcher"), { polling: "raf" });
    result.firstTree = await page.evaluate(() => performance.now());
    // Where the time went: the state's arrival, its parse and its drawing.
    result.state = await page.evaluate(() => window.zevView.stateTiming);
    result.domNodes = await page.evaluate(() => document.getElementsByTagName("*").length);

    // A recall click, until the rows in view show slot 1.
    await page.click('[data-path="g0"] .toggle');
    await script(zev.url, "presets recall 2");
    await page.waitForFunction(() => (document.querySelector('[data-path="g0::v3"] .controls') || {}).dataset?.text === "1003.5");
    const expected = await printed(zev.url, "g0::v3").then(async (now) => {
      await script(zev.url, "presets recall 1");
      const want = await printed(zev.url, "g0::v3");
      await script(zev.url, "presets recall 2");
      return want;
    });
    await page.waitForFunction(() => (document.querySelector('[data-path="g0::v3"] .controls') || {}).dataset?.text === "1003.5");
    result.recall = await timed(page, 'window.clickAt = performance.now(); document.querySelector(\'.slots tr[data-slot="1"] .recall\').click()',
      'return [...document.querySelectorAll("#tree .node.client .controls")].every((c) => c.dataset.text !== undefined) && document.querySelector(\'[data-path="g0::v3"] .controls\').dataset.text === args',
      expected);
    check(Number.isFinite(result.recall), "the recalled values were drawn");
    result.recallUpdate = await page.evaluate(() => ({ ...window.zevView.timing, sent: window.zevView.timing.at - window.clickAt }));
    result.domNodesOpen = await page.evaluate(() => document.getElementsByTagName("*").length);

    // An interpolation drag: input events at 60 per second for a few seconds; the updates
    // the page took in, and its longest frame.
    const drag = await page.evaluate(async (seconds) => {
      const x = document.querySelector(".interp .position");
      const a = document.querySelector(".interp .slot-a"), b = document.querySelector(".interp .slot-b");
      a.value = "1"; b.value = "2";
      const before = window.zevView.updates, sent = window.zevView.answered, sentMs = window.zevView.answerMs;
      let last = performance.now(), longest = 0, frames = 0;
      const end = last + seconds * 1000;
      let i = 0;
      while (performance.now() < end) {
        x.value = String((Math.sin(i++ / 20) + 1) / 2);
        x.dispatchEvent(new Event("input"));
        await new Promise((r) => requestAnimationFrame(r));
        const now = performance.now();
        longest = Math.max(longest, now - last);
        last = now;
        ++frames;
      }
      await window.zevView.settled();
      const answered = window.zevView.answered - sent;
      return { updates: (window.zevView.updates - before) / seconds, longest, frames, sends: answered / seconds,
               roundTrip: (window.zevView.answerMs - sentMs) / answered };
    }, DRAG_SECONDS);
    result.dragUpdates = drag.updates;
    result.dragFrame = drag.longest;
    result.dragSends = drag.sends;
    result.dragRoundTrip = drag.roundTrip;
    check(drag.updates > 0, "the drag's recalls came back");

    // A keystroke in the filter until the narrowed list is drawn.
    await page.click('[data-path="g0"] .toggle');
    result.filter = await timed(page, 'const f = document.getElementById("filter"); f.value = "g1::v2"; f.dispatchEvent(new Event("input"))',
      'return document.querySelector(\'[data-path="g1::v2"]\') !== null', null);
    const shownRows = await page.$$eval("#tree .node", (r) => r.map((x) => x.dataset.path));
    check(shownRows.includes("g1::v2") && shownRows.every((p) => "g1::v2".startsWith(p) || p.includes("g1::v2")), "the filter narrowed the tree");

    // Scrolling through the clients (the filter "::v" shows them all) at 10 rows a frame, a
    // fast flick (20,000 px a second at 60 frames a second), for 300 frames.
    await page.evaluate(() => { const f = document.getElementById("filter"); f.value = "::v"; f.dispatchEvent(new Event("input")); });
    const scroll = await page.evaluate(async () => {
      const tree = document.getElementById("tree");
      const start = performance.now();
      let last = start, longest = 0, frames = 0;
      while (tree.scrollTop + tree.clientHeight < tree.scrollHeight && frames < 300) {
        tree.scrollTop += 10 * 34;
        await new Promise((r) => requestAnimationFrame(r));
        const now = performance.now();
        longest = Math.max(longest, now - last);
        last = now;
        ++frames;
      }
      const drawn = [...tree.querySelectorAll(".node.client .controls")].filter((c) => c.dataset.text !== undefined).length;
      return { longest, mean: (last - start) / frames, frames, drawn, nodes: document.getElementsByTagName("*").length };
    });
    check(scroll.frames > 10 && scroll.drawn > 10, "the scroll drew rows with their values");
    result.scrollFrame = scroll.longest;
    result.scrollMean = scroll.mean;
    result.scrollNodes = scroll.nodes;
    check(opened.problems.length === 0, "no page errors: " + opened.problems.join("; "));
  } finally {
    if (opened) await closePage(opened);
    await zev.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
  return result;
}

const results = [];
for (const n of sizes) {
  const r = await measure(n);
  results.push(r);
  console.log(JSON.stringify(r));
}
const base = results.find((r) => r.clients === 1000);
const ms = (x) => x.toFixed(0) + " ms";
console.log("\n| clients | first tree | DOM nodes (tree / open group) | recall click to values in view | drag: updates/s, longest frame | filter keystroke |");
console.log("|---|---|---|---|---|---|");
for (const r of results) {
  const rel = (x, y) => (base && r !== base ? ` (${(x / y).toFixed(2)}x 1k)` : "");
  console.log(`| ${r.clients} | ${ms(r.firstTree)}${rel(r.firstTree, base && base.firstTree)} | ${r.domNodes} / ${r.domNodesOpen} | ` +
              `${ms(r.recall)}${rel(r.recall, base && base.recall)} | ${r.dragUpdates.toFixed(1)}, ${ms(r.dragFrame)} | ${ms(r.filter)} |`);
}
console.log("\n| clients | state bytes | state read | JSON.parse | built | first frame | recall update bytes | click to update read | JSON.parse | applied |");
console.log("|---|---|---|---|---|---|---|---|---|---|");
for (const r of results) {
  const s = r.state, u = r.recallUpdate;
  console.log(`| ${r.clients} | ${s.bytes} | ${ms(s.at)} | ${ms(s.parse)} | ${ms(s.apply)} | ${ms(s.frame)} | ${u.bytes} | ${ms(u.sent)} | ${ms(u.parse)} | ${ms(u.apply)} |`);
}
console.log("\n| clients | drag: recalls sent per second | their mean round trip | scrolling: mean and longest frame, DOM nodes |");
console.log("|---|---|---|---|");
for (const r of results) console.log(`| ${r.clients} | ${r.dragSends.toFixed(1)} | ${ms(r.dragRoundTrip)} | ${r.scrollMean.toFixed(1)} ms, ${ms(r.scrollFrame)}, ${r.scrollNodes} |`);
console.log(`\nload: ${os.loadavg().map((x) => x.toFixed(2)).join(" ")} on ${os.cpus().length} cores`);
