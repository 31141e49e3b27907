// The web view of a zev patcher. Everything it shows comes from the server's stream of
// changes (/events); everything it does is a script line sent to /script, so the page
// does exactly what a zev script would. This file holds the page's state, the script's
// words, the link to the server, the console and the command line; tree.js, storage.js,
// pad.js and windows.js draw the parts.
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
    if (m.tree.length) applyTree(m.tree);
    for (const [path, v] of Object.entries(m.values)) {
      view.values[path] = v;
      showValue(path);
    }
    // A storage object's update holds only the fields that changed.
    let fresh = false;
    for (const [path, fields] of Object.entries(m.storages)) {
      fresh = fresh || !view.storages[path];
      view.storages[path] = Object.assign(view.storages[path] || {}, fields);
      if (!fresh) showStorage(path);
    }
    if (fresh) buildStorages();
  }
  (m.console || []).forEach((line) => consoleLine(line));
  view.updates = (view.updates || 0) + 1;
}

// Tree changes in their order: the boxes that went, then the new ones, placed right
// after the node named by "after" ("" for the first place).
function applyTree(changes) {
  for (const c of changes) {
    const gone = new Set(c.removed);
    for (const n of c.added) gone.add(n.path);
    view.tree = view.tree.filter((n) => !gone.has(n.path));
    for (const p of c.removed) { delete view.values[p]; delete view.storages[p]; }
    const at = c.after === "" ? 0 : view.tree.findIndex((n) => n.path === c.after) + 1;
    view.tree.splice(at, 0, ...c.added);
  }
  buildTree();
  buildStorages();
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

window.addEventListener("DOMContentLoaded", () => {
  commandLine();
  connect();
});
