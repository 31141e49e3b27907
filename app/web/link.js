// The link to the server: script lines out through /script, the engine's state and
// changes in through /events. Everything the page shows comes from what comes in.
"use strict";

const view = {
  tree: [],
  values: {},
  storages: {},
  live: false,
  pads: {},            // storage path -> {points: {slot: [x, y]}, pointer: [x, y] | null}
  lastMorph: null,     // the last recallmulti the pad sent: {path, atoms}
  history: [],
  historyAt: 0,
  updates: 0,
  answered: 0,         // lines answered, and the time their requests took, for the benchmark
  answerMs: 0,
};
window.zevView = view;

// Sends are coalesced per key: while one is on its way, only the newest line for a key
// waits, so a dragged slider or pad sends as fast as the host answers and no faster.
// origin is the control that caused the line: an error in the answer is shown beside it.
const sender = { busy: false, order: [], waiting: new Map(), idle: [] };

function send(line, key, origin, then) {
  if (!view.live) return;
  key = key || "line:" + Math.random();
  if (!sender.waiting.has(key)) sender.order.push(key);
  sender.waiting.set(key, { line, origin, then });
  pump();
}

async function pump() {
  if (sender.busy || sender.order.length === 0) {
    if (!sender.busy) sender.idle.splice(0).forEach((f) => f());
    return;
  }
  const key = sender.order.shift();
  const { line, origin, then } = sender.waiting.get(key);
  sender.waiting.delete(key);
  sender.busy = true;
  consoleLine("> " + line, "command");
  let answer = "";
  const started = performance.now();
  try {
    const res = await fetch("/script", { method: "POST", body: line + "\n" });
    answer = await res.text();
    if (!res.ok) {
      answer = "(" + res.status + ") " + answer.trim();
      consoleLine(answer, "refused");
    }
  } catch (e) {
    answer = "(not sent: " + e.message + ")";
    consoleLine(answer, "refused");
  }
  view.answered += 1;
  view.answerMs += performance.now() - started;
  const problems = answer.split("\n").filter((l) => isProblem(l));
  if (problems.length) showError(problems.join("\n"), origin);
  if (then) then(answer, problems);
  sender.busy = false;
  pump();
}

// Resolves once every line sent so far has been answered (for tests and scripts).
view.settled = () => new Promise((resolve) => {
  if (!sender.busy && sender.order.length === 0) resolve();
  else sender.idle.push(resolve);
});
view.send = send;

function setLive(live) {
  view.live = live;
  const link = document.getElementById("link");
  link.textContent = live ? "live" : "connection lost: reconnecting…";
  link.className = "link" + (live ? " live" : " lost");
  document.getElementById("live").disabled = !live;
  document.body.classList.toggle("offline", !live);
}

function connect() {
  // The run's token travels as the cookie the page's first load set, out of the script's
  // reach; the page never copies it into a request.
  const events = new EventSource("/events");
  events.onerror = () => setLive(false);
  events.onmessage = (e) => {
    const t0 = performance.now();
    const m = JSON.parse(e.data);
    const t1 = performance.now();
    receive(m);
    // What the last message cost the page, for the benchmark.
    view.timing = { type: m.type, bytes: e.data.length, at: t0, parse: t1 - t0, apply: performance.now() - t1 };
    if (m.type === "state") {
      const timing = view.stateTiming = view.timing;
      requestAnimationFrame(() => { timing.frame = performance.now(); });
    }
  };
}

function receive(m) {
  if (m.type === "state") {
    document.getElementById("console").textContent = "";
    takeState(m);
    buildTree();
    buildStorages();
    setLive(true);
    view.undo = (m.undo_steps || 0) > 0;
  } else if (m.type === "update") {
    const changed = takeUpdate(m);
    if (changed.tree) buildTree();
    else showValues(m.values || {}, changed.values);
    if (changed.storageSet) buildStorages();
    else changed.storages.forEach((path) => showStorage(path));
    if (changed.clients && !changed.tree) showClientMarks();
  }
  consoleLines(m.console || []);
  view.updates += 1;
}

