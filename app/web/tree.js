// The patcher tree: every box, sub-patchers under theirs (collapsible), narrowed by the
// filter, drawn as a virtual list so that only the rows in view exist in the page.
"use strict";

const TREE_ROW = 34;
// Past this many boxes the sub-patchers start collapsed.
const COLLAPSE_PAST = 300;

const treeView = { list: null, collapsed: new Set(), seen: new Set(), filter: "" };

function buildTree() {
  if (!treeView.list) {
    treeView.list = virtualList(document.getElementById("tree"), { rowHeight: TREE_ROW, make: treeRow, refresh: refreshRow });
    treeView.list.spacer.setAttribute("role", "list");
    treeView.list.spacer.setAttribute("aria-label", "boxes of the patcher");
  }
  const big = view.tree.length > COLLAPSE_PAST;
  for (const node of view.tree) {
    if (node.kind !== "patcher" || treeView.seen.has(node.path)) continue;
    treeView.seen.add(node.path);
    if (big) treeView.collapsed.add(node.path);
  }
  // Rows of boxes that stayed as they were are kept, with whatever is being typed in them.
  treeView.list.drop((path, row) => {
    const i = view.byPath.get(path);
    return i === undefined || row.dataset.node !== nodeSignature(view.tree[i]);
  });
  showTreeRows();
}

// The paths shown, in tree order: with a filter, the boxes whose path holds it (any case)
// and the patchers above them; without, every box not inside a collapsed patcher.
function treeKeys() {
  const tree = view.tree;
  const keys = [];
  const q = treeView.filter.trim().toLowerCase();
  if (q) {
    const shown = new Uint8Array(tree.length);
    for (let i = 0; i < tree.length; ++i) {
      const node = tree[i];
      if (!(node.lower || (node.lower = node.path.toLowerCase())).includes(q)) continue;
      shown[i] = 1;
      for (let p = tree[i].parent; p >= 0 && !shown[p]; p = tree[p].parent) shown[p] = 1;
    }
    for (let i = 0; i < tree.length; ++i) if (shown[i]) keys.push(tree[i].path);
    return keys;
  }
  let inside = Infinity;
  for (const node of tree) {
    if (node.depth > inside) continue;
    inside = Infinity;
    keys.push(node.path);
    if (node.kind === "patcher" && treeView.collapsed.has(node.path)) inside = node.depth;
  }
  return keys;
}

function showTreeRows() {
  const keys = treeKeys();
  treeView.list.setKeys(keys);
  const count = document.getElementById("tree-count");
  count.textContent = treeView.filter.trim() ? `${keys.length} of ${view.tree.length} boxes` : `${view.tree.length} boxes`;
}

function setFilter(text) {
  treeView.filter = text;
  showTreeRows();
  showWindowFilters();
}

function toggleCollapsed(path) {
  if (treeView.collapsed.has(path)) treeView.collapsed.delete(path);
  else treeView.collapsed.add(path);
  const row = treeView.list.row(path);
  showTreeRows();
  if (row) refreshRow(row, path);
}

// A box in a voice of a voice container carries the voice's number ("2 · gain"), as its
// path does ("synth.2::gain").
function nodeLabel(node) {
  const parts = node.path.split("::");
  const voice = parts.length > 1 ? parts[parts.length - 2].match(/\.(\d+)$/) : null;
  const name = node.name || node.class;
  return voice ? `${voice[1]} \u00b7 ${name}` : name;
}

function nodeSignature(node) { return [node.kind, node.class, node.name, node.depth].join("\n"); }

function treeRow(path) {
  const node = view.tree[view.byPath.get(path)];
  const row = el("div", { class: "node " + node.kind, id: "node-" + cssId(path), "data-path": path, role: "listitem",
                          "data-node": nodeSignature(node) });
  row.style.paddingLeft = (0.3 + node.depth * 1.2) + "em";
  if (node.kind === "patcher") {
    row.append(el("button", { class: "toggle", type: "button", onclick: () => toggleCollapsed(path) }));
  }
  row.append(el("span", { class: "name", text: nodeLabel(node), title: path }),
             el("span", { class: "class", text: node.class }));
  if (node.kind === "client") {
    row.append(el("span", { class: "controls" }), el("span", { class: "unstored-mark", text: "not stored",
      title: "no storage object keeps this box: a store leaves it out" }));
  }
  refreshRow(row, path);
  return row;
}

function refreshRow(row, path) {
  const node = view.tree[view.byPath.get(path)];
  if (!node) return;
  if (node.kind === "patcher") {
    const open = treeView.filter.trim() !== "" || !treeView.collapsed.has(path);
    const toggle = row.querySelector(".toggle");
    toggle.textContent = open ? "\u25be" : "\u25b8";
    toggle.setAttribute("aria-expanded", String(open));
    toggle.setAttribute("aria-label", (open ? "collapse " : "expand ") + path);
  }
  if (node.kind === "client") {
    row.classList.toggle("unstored", notStored(path));
    showValue(path, row.querySelector(".controls"));
  }
}

// Dims the drawn clients that no storage object keeps; the others follow as they are drawn.
function showClientMarks() {
  if (!treeView.list) return;
  for (const [path, row] of treeView.list.drawn) if (row.classList.contains("client")) row.classList.toggle("unstored", notStored(path));
}
