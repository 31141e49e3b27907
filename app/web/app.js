// The web view of a zev patcher. Everything it shows comes from the server's stream of
// changes (/events); everything it does is a script line sent to /script, so the page
// does exactly what a zev script would.
"use strict";

const view = {
  tree: [],
  values: {},
  storages: {},
  pads: {},            // storage path -> {points: {slot: [x, y]}, pointer: [x, y] | null}
  lastMorph: null,     // the last recallmulti the pad sent: {path, atoms}
  history: [],
  historyAt: 0,
};
window.zevView = view;

// ---- words in the script's text form --------------------------------------------

function quoteSymbol(text) {
  return '"' + String(text).replace(/[\\"]/g, (c) => "\\" + c) + '"';
}

// A float as a word that reads back as a float (a point or an exponent in it).
function floatWord(x) {
  if (!Number.isFinite(x)) return "0.";
  const text = String(x);
  return /[.e]/.test(text) ? text : text + ".";
}

// A number as zev writes it: a float with a point even when whole ("880.0").
function atomText(value, type) {
  if (type !== "f" || typeof value !== "number") return String(value);
  return Number.isInteger(value) && Math.abs(value) < 1e16 ? value.toFixed(1) : String(value);
}

function atomWord(value, type) {
  if (type === "s") return quoteSymbol(value);
  if (type === "l") return String(Math.trunc(Number(value)));
  return floatWord(Number(value));
}

// ---- talking to the server --------------------------------------------------------

// Sends are coalesced per key: while one is on its way, only the newest line for a key
// waits, so a dragged slider or pad sends as fast as the host answers and no faster.
const sender = { busy: false, order: [], waiting: new Map(), idle: [] };

function send(line, key) {
  key = key || "line:" + Math.random();
  if (!sender.waiting.has(key)) sender.order.push(key);
  sender.waiting.set(key, line);
  pump();
}

async function pump() {
  if (sender.busy || sender.order.length === 0) {
    if (!sender.busy) sender.idle.splice(0).forEach((f) => f());
    return;
  }
  const key = sender.order.shift();
  const line = sender.waiting.get(key);
  sender.waiting.delete(key);
  sender.busy = true;
  consoleLine("> " + line, "command");
  try {
    const res = await fetch("/script", { method: "POST", body: line + "\n" });
    if (!res.ok) consoleLine("(" + res.status + ") " + (await res.text()).trim(), "refused");
  } catch (e) {
    consoleLine("(not sent: " + e.message + ")", "refused");
  }
  sender.busy = false;
  pump();
}

// Resolves once every line sent so far has been answered (for tests and scripts).
view.settled = () => new Promise((resolve) => {
  if (!sender.busy && sender.order.length === 0) resolve();
  else sender.idle.push(resolve);
});
view.send = send;

function connect() {
  const link = document.getElementById("link");
  const events = new EventSource("/events");
  events.onopen = () => { link.textContent = "live"; link.className = "link live"; };
  events.onerror = () => { link.textContent = "reconnecting…"; link.className = "link"; };
  events.onmessage = (e) => receive(JSON.parse(e.data));
}

function receive(m) {
  if (m.type === "state") {
    view.tree = m.tree;
    view.values = m.values;
    view.storages = m.storages;
    document.getElementById("console").textContent = "";
    buildTree();
    buildStorages();
  } else if (m.type === "update") {
    for (const [path, v] of Object.entries(m.values)) {
      view.values[path] = v;
      showValue(path);
    }
    for (const [path, s] of Object.entries(m.storages)) {
      view.storages[path] = s;
      showStorage(path);
    }
  }
  (m.console || []).forEach((line) => consoleLine(line));
  view.updates = (view.updates || 0) + 1;
}

// ---- small DOM helpers --------------------------------------------------------------

function el(tag, attrs, ...children) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs || {})) {
    if (k.startsWith("on")) e.addEventListener(k.slice(2), v);
    else if (k === "class") e.className = v;
    else if (k === "text") e.textContent = v;
    else e.setAttribute(k, v);
  }
  for (const c of children) if (c != null) e.append(c);
  return e;
}

function cssId(path) { return path.replace(/[^A-Za-z0-9_-]/g, (c) => "_" + c.charCodeAt(0) + "_"); }

// ---- the patcher tree ---------------------------------------------------------------

function buildTree() {
  const tree = document.getElementById("tree");
  tree.textContent = "";
  for (const node of view.tree) {
    const row = el("div", { class: "node " + node.kind, id: "node-" + cssId(node.path), "data-path": node.path });
    row.style.paddingLeft = (node.depth * 1.2) + "em";
    row.append(el("span", { class: "name", text: nodeLabel(node) }),
               el("span", { class: "class", text: node.class }));
    if (node.kind === "client") row.append(el("span", { class: "controls" }));
    tree.append(row);
    if (node.kind === "client") showValue(node.path);
  }
}

// A box in a voice of a voice container carries the voice's number ("2 · gain"), as its
// path does ("synth.2::gain").
function nodeLabel(node) {
  const parts = node.path.split("::");
  const voice = parts.length > 1 ? parts[parts.length - 2].match(/\.(\d+)$/) : null;
  const name = node.name || node.class;
  return voice ? `${voice[1]} \u00b7 ${name}` : name;
}

function sliderRange(x) {
  const span = Math.max(1, Math.abs(x) * 2);
  return x < 0 ? [-span, span] : [0, span];
}

function setValueFromControls(path) {
  const box = document.querySelector("#node-" + cssId(path) + " .controls");
  const words = [...box.querySelectorAll("[data-index]")]
    .filter((c) => c.classList.contains("atom"))
    .map((c) => atomWord(c.value, c.dataset.type));
  send(":set " + path + " " + words.join(" "), "set:" + path);
}

function atomControls(path, index, atom, type) {
  const parts = [];
  if (type === "s") {
    parts.push(el("input", { class: "atom symbol", type: "text", value: atom, "data-index": index, "data-type": type,
                             onchange: () => setValueFromControls(path) }));
    return parts;
  }
  const [lo, hi] = sliderRange(Number(atom));
  const number = el("input", { class: "atom number", type: "text", inputmode: "decimal", value: atomText(atom, type),
                               "data-index": index, "data-type": type, onchange: () => {
                                 if (Number.isNaN(Number(number.value)) || number.value.trim() === "") return showValue(path, true);
                                 setValueFromControls(path);
                               } });
  const slider = el("input", { class: "slider", type: "range", min: lo, max: hi,
                               step: type === "l" ? "1" : String((hi - lo) / 1000), value: atom, "data-index": index,
                               oninput: () => { number.value = atomText(Number(slider.value), type); setValueFromControls(path); } });
  parts.push(number, slider);
  return parts;
}

function showValue(path, force) {
  const box = document.querySelector("#node-" + cssId(path) + " .controls");
  const v = view.values[path];
  if (!box || !v) return;
  box.title = v.text;
  const types = box.dataset.types;
  if (types !== v.types) {
    box.textContent = "";
    box.dataset.types = v.types;
    v.atoms.forEach((a, i) => box.append(...atomControls(path, i, a, v.types[i])));
    if (v.atoms.length === 0) box.append(el("span", { class: "empty", text: "(no value)" }));
  }
  box.dataset.text = v.text;
  for (const c of box.querySelectorAll("[data-index]")) {
    const a = v.atoms[Number(c.dataset.index)];
    if (c === document.activeElement && c.type !== "range" && !force) continue;
    if (c.type === "range") {
      if (Number(a) > Number(c.max)) c.max = String(Number(a) * 2);
      if (Number(a) < Number(c.min)) c.min = String(Number(a) * 2);
      c.value = a;
    } else {
      c.value = atomText(a, c.dataset.type);
    }
  }
}

// ---- storage objects ----------------------------------------------------------------

function buildStorages() {
  const all = document.getElementById("storages");
  all.textContent = "";
  for (const path of Object.keys(view.storages)) {
    all.append(el("section", { class: "panel storage", id: "storage-" + cssId(path), "data-path": path }));
    showStorage(path);
  }
}

function storageSection(path) { return document.getElementById("storage-" + cssId(path)); }

// The slot table, the buttons and the windows are drawn anew at each change; the
// interpolation slider and the pad only when the slots themselves change, so that a
// drag goes on while the recalls it causes come back.
function showStorage(path) {
  const section = storageSection(path);
  const s = view.storages[path];
  if (!section || !s) return;
  if (!section.firstChild) {
    section.append(el("h2", { text: path }, el("span", { class: "current" })),
                   el("div", { class: "storage-columns" },
                      el("div", { class: "slots-side" }, el("div", { class: "slot-list" }), el("div", { class: "slot-tools" })),
                      el("div", { class: "pad-holder" })),
                   el("div", { class: "window-buttons" }), el("div", { class: "windows" }));
  }
  section.querySelector(".current").textContent = "current: " + (s.current ? s.current.text : "");
  section.querySelector(".slot-list").replaceChildren(slotTable(path, s));
  const slotsKey = JSON.stringify(s.slots.map((x) => [x.n, x.name]));
  if (section.dataset.slots !== slotsKey) {
    section.dataset.slots = slotsKey;
    section.querySelector(".slot-tools").replaceChildren(storeForm(path, s), interpolation(path, s));
    section.querySelector(".pad-holder").replaceChildren(morphPad(path, s));
  } else {
    section.querySelector(".store-slot").value = nextSlot(s);
  }
  showPosition(section, s);
  section.querySelector(".window-buttons").replaceChildren(...windowButtons(path, s));
  const windows = [];
  if (s.clients) windows.push(windowTable(path, "clients", s.clients));
  if (s.storage) windows.push(windowTable(path, "storage", s.storage));
  section.querySelector(".windows").replaceChildren(...windows);
}

// The interpolation controls follow the position that the storage object reports,
// unless they are being moved.
function showPosition(section, s) {
  const x = section.querySelector(".interp .position");
  if (!x || x === document.activeElement || !s.current || s.current.atoms.length !== 3) return;
  const [a, b, pos] = s.current.atoms;
  section.querySelector(".interp .slot-a").value = String(a);
  section.querySelector(".interp .slot-b").value = String(b);
  x.value = String(pos);
  section.querySelector(".interp .position-text").textContent = Number(pos).toFixed(3);
}

function nextSlot(s) { return s.slots.length ? Math.max(...s.slots.map((x) => x.n)) + 1 : 1; }

function currentSlot(s) {
  return s.current && s.current.atoms.length === 1 ? Number(s.current.atoms[0]) : null;
}

function slotTable(path, s) {
  const table = el("table", { class: "slots" },
    el("thead", {}, el("tr", {}, el("th", { text: "slot" }), el("th", { text: "name" }), el("th", { text: "lock" }),
                                  el("th", {}), el("th", {}))));
  const body = el("tbody");
  const id = cssId(path);
  for (const slot of s.slots) {
    const row = el("tr", { class: currentSlot(s) === slot.n ? "current-slot" : "", "data-slot": slot.n });
    const name = el("input", { type: "text", class: "slot-name", value: slot.name, id: `name-${id}-${slot.n}`,
                               onchange: () => send(`${path} slotname ${slot.n} ${quoteSymbol(name.value)}`) });
    const lock = el("input", { type: "checkbox", class: "slot-lock", id: `lock-${id}-${slot.n}`,
                               onchange: () => send(`${path} lock ${slot.n} ${lock.checked ? 1 : 0}`) });
    lock.checked = slot.locked;
    row.append(el("td", { text: String(slot.n) }), el("td", {}, name), el("td", {}, lock),
               el("td", {}, el("button", { class: "recall", onclick: () => send(`${path} recall ${slot.n}`), text: "recall" })),
               el("td", {}, el("button", { class: "store", onclick: () => send(`${path} store ${slot.n}`), text: "store" })));
    body.append(row);
  }
  table.append(body);
  return table;
}

function storeForm(path, s) {
  const number = el("input", { type: "number", class: "store-slot", min: "0", step: "1", value: nextSlot(s) });
  return el("div", { class: "store-form" },
    el("button", { class: "store-new", text: "store into",
                   onclick: () => send(`${path} store ${Math.max(0, Math.trunc(Number(number.value)))}`) }), number);
}

function interpolation(path, s) {
  const choose = (cls, pick) => {
    const sel = el("select", { class: cls });
    s.slots.forEach((slot) => sel.append(el("option", { value: slot.n, text: slot.n + (slot.name ? " " + slot.name : "") })));
    if (pick != null) sel.value = pick;
    return sel;
  };
  const a = choose("slot-a", s.slots[0] && s.slots[0].n);
  const b = choose("slot-b", s.slots[1] ? s.slots[1].n : s.slots[0] && s.slots[0].n);
  const x = el("input", { type: "range", class: "position", min: "0", max: "1", step: "0.001", value: "0" });
  const shown = el("span", { class: "position-text", text: Number(x.value).toFixed(3) });
  x.addEventListener("input", () => {
    shown.textContent = Number(x.value).toFixed(3);
    if (a.value !== "" && b.value !== "") send(`${path} recall ${a.value} ${b.value} ${floatWord(Number(x.value))}`, "interp:" + path);
  });
  return el("div", { class: "interp" }, el("span", { text: "between" }), a, el("span", { text: "and" }), b, x, shown);
}

// ---- the morph pad ------------------------------------------------------------------

const PAD = 260;

function padOf(path, s) {
  const key = "zev-pad:" + path;
  if (!view.pads[path]) {
    let saved = null;
    try { saved = JSON.parse(sessionStorage.getItem(key)); } catch (e) { saved = null; }
    view.pads[path] = saved && saved.points ? saved : { points: {}, pointer: null };
  }
  const pad = view.pads[path];
  s.slots.forEach((slot, i) => {
    if (pad.points[slot.n]) return;
    const angle = (i / Math.max(1, s.slots.length)) * 2 * Math.PI - Math.PI / 2;
    pad.points[slot.n] = [0.5 + 0.38 * Math.cos(angle), 0.5 + 0.38 * Math.sin(angle)];
  });
  pad.save = () => sessionStorage.setItem(key, JSON.stringify({ points: pad.points, pointer: pad.pointer }));
  return pad;
}

// The weights of inverse-distance weighting with power 2, as the help states.
function morphWeights(points, pointer) {
  const slots = Object.keys(points).map(Number);
  const d = slots.map((n) => Math.hypot(points[n][0] - pointer[0], points[n][1] - pointer[1]));
  const hit = d.findIndex((x) => x < 1e-6);
  if (hit >= 0) return slots.map((n, i) => [n, i === hit ? 1 : 0]);
  const inv = d.map((x) => 1 / (x * x));
  const sum = inv.reduce((p, q) => p + q, 0);
  return slots.map((n, i) => [n, inv[i] / sum]);
}
view.morphWeights = morphWeights;

// recallmulti's words: a slot with the whole weight as its long, else slot.weight.
function morphAtoms(weights) {
  const whole = weights.find(([, w]) => w >= 0.99995);
  if (whole) return [String(whole[0])];
  return weights.map(([n, w]) => (n + Math.min(w, 0.9999)).toFixed(4));
}
view.morphAtoms = morphAtoms;

function morphPad(path, s) {
  const pad = padOf(path, s);
  const used = {};
  s.slots.forEach((slot) => { used[slot.n] = pad.points[slot.n]; });
  const canvas = el("canvas", { class: "morph", width: PAD, height: PAD, id: "pad-" + cssId(path) });
  const draw = () => {
    const g = canvas.getContext("2d");
    g.clearRect(0, 0, PAD, PAD);
    g.fillStyle = "#1d2430";
    g.fillRect(0, 0, PAD, PAD);
    const weights = pad.pointer && Object.keys(used).length ? new Map(morphWeights(used, pad.pointer)) : new Map();
    for (const slot of s.slots) {
      const [x, y] = used[slot.n];
      const w = weights.get(slot.n) || 0;
      g.beginPath();
      g.arc(x * PAD, y * PAD, 7 + 14 * w, 0, 2 * Math.PI);
      g.fillStyle = `rgba(255, 170, 60, ${0.35 + 0.65 * w})`;
      g.fill();
      g.fillStyle = "#e8ecf2";
      g.font = "12px sans-serif";
      g.fillText(slot.n + (slot.name ? " " + slot.name : ""), x * PAD + 10, y * PAD - 9);
    }
    if (pad.pointer) {
      g.strokeStyle = "#7fd4ff";
      g.lineWidth = 2;
      g.beginPath();
      g.arc(pad.pointer[0] * PAD, pad.pointer[1] * PAD, 6, 0, 2 * Math.PI);
      g.stroke();
    }
  };
  const at = (e) => {
    const r = canvas.getBoundingClientRect();
    return [Math.min(1, Math.max(0, (e.clientX - r.left) / r.width)), Math.min(1, Math.max(0, (e.clientY - r.top) / r.height))];
  };
  const blend = () => {
    if (!Object.keys(used).length) return;
    const atoms = morphAtoms(morphWeights(used, pad.pointer));
    view.lastMorph = { path, atoms };
    send(`${path} recallmulti ${atoms.join(" ")}`, "morph:" + path);
  };
  let dragging = null;
  canvas.addEventListener("pointerdown", (e) => {
    const p = at(e);
    const grabbed = Object.keys(used).find((n) => Math.hypot((used[n][0] - p[0]) * PAD, (used[n][1] - p[1]) * PAD) < 9);
    dragging = grabbed !== undefined && !e.altKey ? { slot: grabbed } : { pointer: true };
    canvas.setPointerCapture(e.pointerId);
    move(p);
  });
  const move = (p) => {
    if (!dragging) return;
    if (dragging.slot !== undefined) used[dragging.slot] = pad.points[dragging.slot] = p;
    else { pad.pointer = p; blend(); }
    pad.save();
    draw();
  };
  canvas.addEventListener("pointermove", (e) => move(at(e)));
  canvas.addEventListener("pointerup", () => { dragging = null; });
  draw();
  return el("div", { class: "pad-side" }, el("div", { class: "pad-label", text: "morph pad" }), canvas);
}

// ---- the two windows ------------------------------------------------------------------

function windowButtons(path, s) {
  const toggle = (open, openMsg, closeMsg, label, cls) =>
    el("button", { class: cls + (open ? " open" : ""), text: (open ? "close " : "open ") + label,
                   onclick: () => send(`${path} ${open ? closeMsg : openMsg}`) });
  return [toggle(!!s.clients, "clientwindow", "client_close", "client window", "client-window"),
          toggle(!!s.storage, "storagewindow", "storage_close", "storage window", "storage-window")];
}

function rowName(table, row) {
  const i = table.columns.findIndex((c) => c.name === "name");
  return i >= 0 ? row[i].text : null;
}

function editCell(kind, path, row, column, words) {
  send(`:edit ${kind} ${path} ${quoteSymbol(row)} ${quoteSymbol(column)}${words ? " " + words : ""}`);
}

function windowCell(kind, path, table, row, ci) {
  const cell = row[ci];
  const column = table.columns[ci].name;
  const name = rowName(table, row);
  const td = el("td", { class: "cell" + (cell.marked ? " marked" : ""), "data-column": column, "data-indent": cell.indent });
  td.style.background = cell.color;
  td.style.paddingLeft = (0.4 + cell.indent * 1.2) + "em";
  if (cell.component === "checkbox") {
    const box = el("input", { type: "checkbox", onchange: () => editCell(kind, path, name, column, box.checked ? "1" : "0") });
    box.checked = !!cell.checked;
    td.append(box);
  } else if (cell.component === "menu") {
    const sel = el("select", { onchange: () => editCell(kind, path, name, column, quoteSymbol(sel.value)) });
    (cell.menu || []).forEach((entry) => sel.append(el("option", { value: entry, text: entry })));
    sel.value = cell.text;
    td.append(sel);
  } else if (cell.component === "text") {
    const input = el("input", { type: "text", value: cell.text, onchange: () => editCell(kind, path, name, column, input.value) });
    td.append(input);
  } else {
    td.textContent = cell.text;
  }
  return td;
}

function windowTable(path, kind, table) {
  const head = el("tr");
  table.columns.forEach((c) => {
    const th = el("th", { text: c.label, "data-column": c.name });
    if (c.tint > 0) th.append(el("span", { class: "tint", text: " " + Math.round(c.tint * 100) + "%" }));
    head.append(th);
  });
  const body = el("tbody");
  table.rows.forEach((row) => {
    const tr = el("tr", { "data-row": rowName(table, row) });
    row.forEach((_, ci) => tr.append(windowCell(kind, path, table, row, ci)));
    body.append(tr);
  });
  return el("div", { class: "window " + kind, "data-kind": kind },
    el("div", { class: "window-title", text: table.title }), el("table", {}, el("thead", {}, head), body));
}

// ---- the console and the command line ------------------------------------------------

function lineKind(line) {
  if (line.startsWith("error")) return "error";
  if (line.startsWith("zev: ")) return "problem";
  if (line.startsWith("post")) return "post";
  return "";
}

function consoleLine(line, kind) {
  const out = document.getElementById("console");
  out.append(el("div", { class: "line " + (kind || lineKind(line)), text: line }));
  while (out.childNodes.length > 1000) out.removeChild(out.firstChild);
  out.scrollTop = out.scrollHeight;
}

function commandLine() {
  const form = document.getElementById("command-form");
  const input = document.getElementById("command");
  form.addEventListener("submit", (e) => {
    e.preventDefault();
    const line = input.value;
    if (!line.trim()) return;
    view.history.push(line);
    view.historyAt = view.history.length;
    input.value = "";
    send(line);
  });
  input.addEventListener("keydown", (e) => {
    if (e.key !== "ArrowUp" && e.key !== "ArrowDown") return;
    e.preventDefault();
    view.historyAt = Math.max(0, Math.min(view.history.length, view.historyAt + (e.key === "ArrowUp" ? -1 : 1)));
    input.value = view.history[view.historyAt] || "";
  });
}

commandLine();
connect();
