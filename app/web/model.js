// The page's copy of what the engine holds, read from the state and update messages, and
// what the page works out from it: which boxes a storage object keeps, the tree's parents,
// and the sliders' ranges.
"use strict";

function takeState(m) {
  view.tree = m.tree || [];
  view.values = m.values || {};
  view.storages = m.storages || {};
  view.patcher = m.patcher || m.name || "";
  indexTree();
  view.clientSet = clientSet();
}

// Applies an update in the order the protocol gives (tree, values, storage fields) and
// answers what changed: the values' and storage objects' paths, whether the tree or the
// set of storage objects changed, and whether the client sets did.
function takeUpdate(m) {
  const tree = Array.isArray(m.tree) && m.tree.length > 0;
  const storagesBefore = Object.keys(view.storages).join("\n");
  if (tree) {
    applyTree(m.tree);
    indexTree();
  }
  const values = Object.keys(m.values || {});
  for (const path of values) view.values[path] = m.values[path];
  // A storage object's update holds only the fields that changed.
  const storages = Object.keys(m.storages || {});
  for (const path of storages) view.storages[path] = Object.assign({}, view.storages[path] || {}, m.storages[path]);
  let clients = false;
  if (tree || storages.some((path) => "held" in m.storages[path])) {
    const before = view.clientSet;
    view.clientSet = clientSet();
    clients = !sameSet(before, view.clientSet);
  }
  return { values, storages, tree, storageSet: Object.keys(view.storages).join("\n") !== storagesBefore, clients };
}

// Tree changes in their order: the boxes that went, then the new ones, placed right after
// the node named by "after" ("" for the first place).
function applyTree(changes) {
  for (const c of changes) {
    const gone = new Set(c.removed || []);
    for (const n of c.added || []) gone.add(n.path);
    if (gone.size) view.tree = view.tree.filter((n) => !gone.has(n.path));
    for (const p of c.removed || []) { delete view.values[p]; delete view.storages[p]; }
    const at = !c.after ? 0 : view.tree.findIndex((n) => n.path === c.after) + 1;
    view.tree.splice(at, 0, ...(c.added || []));
  }
}

// Each node's parent (an index, -1 at the top); the filter adds its path in lower case
// when it first needs it.
function indexTree() {
  const stack = [];
  view.byPath = new Map();
  view.tree.forEach((node, i) => {
    while (stack.length && view.tree[stack[stack.length - 1]].depth >= node.depth) stack.pop();
    node.parent = stack.length ? stack[stack.length - 1] : -1;
    if (node.kind === "patcher") stack.push(i);
    view.byPath.set(node.path, i);
  });
}

// The paths a storage object holds as clients, or null when the server does not say.
function storageClientList(s) {
  return s && Array.isArray(s.held) ? s.held : null;
}

function clientSet() {
  let set = null;
  for (const s of Object.values(view.storages)) {
    const list = storageClientList(s);
    if (!list) continue;
    set = set || new Set();
    list.forEach((p) => set.add(p));
  }
  return set;
}

function sameSet(a, b) {
  if (a === b) return true;
  if (!a || !b || a.size !== b.size) return false;
  for (const x of a) if (!b.has(x)) return false;
  return true;
}

// Whether a box is known to be left out by every storage object.
function notStored(path) { return view.clientSet != null && !view.clientSet.has(path); }

// ---- slider ranges ------------------------------------------------------------------

// The range a client states, for its atom index: [lo, hi] or null.
function statedRange(v, index) {
  const r = v && v.range;
  if (!Array.isArray(r) || r.length === 0) return null;
  const pick = Array.isArray(r[0]) ? r[index] : r;
  return pick && Number.isFinite(pick[0]) && Number.isFinite(pick[1]) && pick[1] > pick[0] ? [pick[0], pick[1]] : null;
}

// A range that holds x: 0..1 for x in it, else the next power of ten (both signs below 0).
function rangeFor(x, range) {
  let [lo, hi] = range || [0, 1];
  if (!Number.isFinite(x)) return [lo, hi];
  const power = (a) => Math.pow(10, Math.ceil(Math.log10(Math.max(Math.abs(a), 1e-9)) + 1e-12));
  if (x > hi) hi = Math.max(power(x), hi);
  if (x < lo) { lo = -power(x); hi = Math.max(hi, -lo); }
  return [lo, hi];
}

// The range of a client without one of its own: made when its slider is first drawn,
// widened when a value goes past it, kept in the browser across reloads.
function sliderRange(path, index, x, v) {
  const stated = statedRange(v, index);
  if (stated) return stated;
  const key = "zev-range:" + view.patcher + ":" + path + ":" + index;
  let kept = null;
  try { kept = JSON.parse(localStorage.getItem(key)); } catch (e) { kept = null; }
  const range = rangeFor(x, Array.isArray(kept) && kept.length === 2 ? kept : null);
  if (!kept || range[0] !== kept[0] || range[1] !== kept[1]) {
    try { localStorage.setItem(key, JSON.stringify(range)); } catch (e) { /* full: the range is still right here */ }
  }
  return range;
}
