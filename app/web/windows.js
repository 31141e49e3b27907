// The client and storage windows, drawn from the host's data view and edited as :edit.
// A window's table draws only the rows in view, and of the slot columns only those in
// view, so thousands of rows and hundreds of slots cost the page what a screen shows.
"use strict";

const WINDOW_ROW = 26;
const FIXED_COLUMN = 130;  // px
const CHECK_COLUMN = 44;   // px: a column of check boxes
const SLOT_COLUMN = 80;    // px
const CELL_MARGIN = 6;     // rows and columns drawn beyond the view on each side

function windowButtons(path, s) {
  const toggle = (open, openMsg, closeMsg, label, cls) =>
    el("button", { type: "button", class: cls + (open ? " open" : ""), text: (open ? "close " : "open ") + label,
                   "aria-pressed": String(open), onclick: (e) => send(`${path} ${open ? closeMsg : openMsg}`, null, e.currentTarget) });
  return [toggle(!!s.clients, "clientwindow", "client_close", "client window", "client-window"),
          toggle(!!s.storage, "storagewindow", "storage_close", "storage window", "storage-window")];
}

function rowName(table, row) {
  const i = table.columns.findIndex((c) => c.name === "name");
  return i >= 0 ? row[i].text : null;
}

function editCell(kind, path, row, column, words, origin) {
  send(`:edit ${kind} ${path} ${quoteSymbol(row)} ${quoteSymbol(column)}${words ? " " + words : ""}`, null, origin);
}

function windowCell(w, row, ci) {
  const { kind, path, table } = w;
  const cell = row[ci];
  const column = table.columns[ci].name;
  const name = rowName(table, row);
  const label = `${table.columns[ci].label || column} of ${name} (${kind} window of ${path})`;
  const td = el("td", { class: "cell" + (cell.marked ? " marked" : ""), "data-column": column, "data-indent": cell.indent });
  td.style.background = cell.color;
  td.style.paddingLeft = (0.4 + cell.indent * 1.2) + "em";
  if (cell.component === "checkbox") {
    const box = el("input", { type: "checkbox", "aria-label": label, onchange: () => editCell(kind, path, name, column, box.checked ? "1" : "0", box) });
    box.checked = !!cell.checked;
    td.append(box);
  } else if (cell.component === "menu") {
    const sel = el("select", { "aria-label": label, onchange: () => editCell(kind, path, name, column, quoteSymbol(sel.value), sel) });
    (cell.menu || []).forEach((entry) => sel.append(el("option", { value: entry, text: entry })));
    sel.value = cell.text;
    td.append(sel);
  } else if (cell.component === "text") {
    const input = editable(el("input", { type: "text", value: cell.text, "aria-label": label, spellcheck: "false" }),
                           () => editCell(kind, path, name, column, input.value, input));
    td.append(input);
  } else {
    td.textContent = cell.text;
  }
  return td;
}

function isSlotColumn(c) { return /^-?\d+$/.test(c.name); }

// The rows the filter leaves, as indices.
function windowRows(table) {
  const q = treeView.filter.trim().toLowerCase();
  const rows = [];
  table.rows.forEach((row, i) => {
    if (!q) return rows.push(i);
    const name = rowName(table, row);
    if (name != null && name.toLowerCase().includes(q)) rows.push(i);
  });
  return rows;
}

function spacerCell(tag, width) {
  const c = el(tag, { class: "spacer", "aria-hidden": "true" });
  c.style.width = c.style.minWidth = width + "px";
  c.style.padding = "0";
  return c;
}

// Draws what is in view of window w: its header, and its rows and slot columns in view.
function drawWindow(w) {
  w.frame = 0;
  const { table, scroller } = w;
  const fixed = [], slots = [];
  table.columns.forEach((c, i) => (isSlotColumn(c) ? slots : fixed).push(i));
  const checks = (ci) => table.rows.length > 0 && table.rows[0][ci] && table.rows[0][ci].component === "checkbox";
  const widthOf = (ci) => (isSlotColumn(table.columns[ci]) ? SLOT_COLUMN : checks(ci) ? CHECK_COLUMN : FIXED_COLUMN);
  const fixedWidth = fixed.reduce((sum, ci) => sum + widthOf(ci), 0);
  const left = scroller.scrollLeft, width = scroller.clientWidth || 800;
  const firstSlot = Math.max(0, Math.floor((left - fixedWidth) / SLOT_COLUMN) - CELL_MARGIN);
  const lastSlot = Math.min(slots.length, Math.ceil((left + width - fixedWidth) / SLOT_COLUMN) + CELL_MARGIN);
  const columns = fixed.concat(slots.slice(firstSlot, lastSlot));
  const before = firstSlot * SLOT_COLUMN, after = (slots.length - Math.max(lastSlot, firstSlot)) * SLOT_COLUMN;
  w.grid.style.width = fixedWidth + slots.length * SLOT_COLUMN + "px";

  const rows = windowRows(table);
  const top = scroller.scrollTop, height = scroller.clientHeight || 400;
  const first = Math.max(0, Math.floor(top / WINDOW_ROW) - CELL_MARGIN);
  const last = Math.min(rows.length, Math.ceil((top + height) / WINDOW_ROW) + CELL_MARGIN);

  const focused = w.grid.contains(document.activeElement) ? document.activeElement : null;
  const focusCell = focused && focused.closest("td");
  const focusKey = focusCell && focusCell.parentElement.dataset.index + "|" + focusCell.dataset.column;

  const head = el("tr");
  const addSpacers = (tr, tag, i) => {
    if (i === fixed.length && before) tr.append(spacerCell(tag, before));
  };
  columns.forEach((ci, k) => {
    addSpacers(head, "th", k);
    const c = table.columns[ci];
    const th = el("th", { text: c.label, "data-column": c.name, scope: "col" });
    th.style.width = th.style.minWidth = widthOf(ci) + "px";
    if (c.tint > 0) th.append(el("span", { class: "tint", text: " " + Math.round(c.tint * 100) + "%" }));
    head.append(th);
  });
  if (after) head.append(spacerCell("th", after));

  const body = el("tbody");
  const gap = (h) => { const tr = el("tr", { class: "spacer", "aria-hidden": "true" }); tr.style.height = h + "px"; return tr; };
  if (first > 0) body.append(gap(first * WINDOW_ROW));
  let restore = null;
  for (let r = first; r < last; ++r) {
    const row = table.rows[rows[r]];
    const tr = el("tr", { "data-row": rowName(table, row), "data-index": rows[r] });
    tr.style.height = WINDOW_ROW + "px";
    columns.forEach((ci, k) => {
      addSpacers(tr, "td", k);
      const key = rows[r] + "|" + table.columns[ci].name;
      if (key === focusKey && focused.dataset.edited) { tr.append(focusCell); return; }
      const td = windowCell(w, row, ci);
      if (key === focusKey) restore = td.querySelector("input, select");
      tr.append(td);
    });
    if (after) tr.append(spacerCell("td", after));
    body.append(tr);
  }
  if (rows.length > last) body.append(gap((rows.length - last) * WINDOW_ROW));
  w.grid.replaceChildren(el("thead", {}, head), body);
  if (restore) restore.focus({ preventScroll: true });
}

function windowView(path, kind, table) {
  const grid = el("table", { "aria-label": table.title });
  const scroller = el("div", { class: "window-scroll", tabindex: "-1" }, grid);
  const w = { path, kind, table, grid, scroller, frame: 0 };
  w.node = el("div", { class: "window " + kind, "data-kind": kind }, el("div", { class: "window-title", text: table.title }), scroller);
  w.node.zevWindow = w;
  scroller.addEventListener("scroll", () => { if (!w.frame) w.frame = requestAnimationFrame(() => drawWindow(w)); }, { passive: true });
  return w;
}

// Keeps each open window's element (and its scroll place) across changes.
function showWindows(section, path, s) {
  const holder = section.querySelector(".windows");
  const shown = [];
  for (const kind of ["clients", "storage"]) {
    const table = s[kind];
    if (!table || typeof table !== "object") continue;
    let node = holder.querySelector(`.window[data-kind="${kind}"]`);
    const w = node ? node.zevWindow : windowView(path, kind, table);
    shown.push(w.node);
    // An update without this window's table leaves it as drawn.
    if (node && w.table === table) continue;
    w.table = table;
    w.node.querySelector(".window-title").textContent = table.title;
    if (!node) holder.append(w.node);
    drawWindow(w);
  }
  for (const node of [...holder.children]) if (!shown.includes(node)) node.remove();
}

function showWindowFilters() {
  document.querySelectorAll(".window").forEach((node) => node.zevWindow && drawWindow(node.zevWindow));
}
