// A storage object's slot table and its slot edits, each one of the object's own messages.
// Rows are kept by slot number, so a redraw never takes a name being typed.
"use strict";

function currentSlot(s) {
  return s.current && s.current.atoms.length === 1 && !storageMix(s) ? Number(s.current.atoms[0]) : null;
}

function usedSlot(s, n) { return s.slots.some((x) => x.n === n); }

// The first free slot from 1 up, as copy picks it.
function firstFree(s) {
  const used = new Set(s.slots.map((x) => x.n));
  let n = 1;
  while (used.has(n)) ++n;
  return n;
}

function nextSlot(s) { return s.slots.length ? Math.max(...s.slots.map((x) => x.n)) + 1 : 1; }

// A store over a used slot asks first, unless the object can undo it.
function storeInto(path, n, origin) {
  const s = view.storages[path];
  const undo = s.undo || view.undo;
  if (usedSlot(s, n) && !undo) {
    const slot = s.slots.find((x) => x.n === n);
    if (!confirm(`Slot ${n}${slot.name ? " (" + slot.name + ")" : ""} holds a preset. Store over it?`)) return;
  }
  const over = usedSlot(s, n);
  send(`${path} store ${n}`, null, origin, (answer, problems) => {
    if (!problems.length && undo && over) showStatus(`stored over slot ${n}: undo (Ctrl+Z) takes it back`);
  });
}

function slotRow(path, slot) {
  const tag = `${path} slot ${slot.n}`;
  const row = el("tr", { "data-slot": slot.n });
  const name = editable(el("input", { type: "text", class: "slot-name", "aria-label": `${tag} name`, spellcheck: "false" }),
                        () => send(`${path} slotname ${slot.n} ${quoteSymbol(name.value)}`, null, name));
  const lock = el("input", { type: "checkbox", class: "slot-lock", "aria-label": `${tag} locked`,
                             onchange: () => send(`${path} lock ${slot.n} ${lock.checked ? 1 : 0}`, null, lock) });
  const button = (cls, text, label, act) => el("button", { type: "button", class: cls, text, "aria-label": `${label} ${tag}`, onclick: (e) => act(e.currentTarget) });
  row.append(el("td", { class: "slot-n", text: String(slot.n) }), el("td", {}, name), el("td", {}, lock),
             el("td", { class: "slot-actions" },
                button("recall", "recall", "recall", (b) => send(`${path} recall ${slot.n}`, null, b)),
                button("store", "store", "store into", (b) => storeInto(path, slot.n, b)),
                button("fade", "fade", "fade to", (b) => fadeTo(path, slot.n, b)),
                button("delete", "\u2715", "delete", (b) => send(`${path} delete ${slot.n}`, null, b))));
  return row;
}

function showSlotRow(row, slot, s) {
  setField(row.querySelector(".slot-name"), slot.name);
  row.querySelector(".slot-lock").checked = slot.locked;
  row.classList.toggle("current-slot", currentSlot(s) === slot.n);
  row.classList.toggle("locked", slot.locked);
}

function showSlotTable(path, s, holder) {
  let table = holder.querySelector("table.slots");
  if (!table) {
    table = el("table", { class: "slots" },
      el("caption", { class: "visually-hidden", text: `slots of ${path}` }),
      el("thead", {}, el("tr", {}, el("th", { text: "slot" }), el("th", { text: "name" }), el("th", { text: "lock" }), el("th", { text: "" }))),
      el("tbody"));
    holder.replaceChildren(table);
    table.rows_ = new Map();
  }
  const body = table.tBodies[0];
  const keep = new Set(s.slots.map((x) => x.n));
  for (const [n, row] of table.rows_) if (!keep.has(n)) { row.remove(); table.rows_.delete(n); }
  let before = null;
  for (let i = s.slots.length - 1; i >= 0; --i) {
    const slot = s.slots[i];
    let row = table.rows_.get(slot.n);
    if (!row) { row = slotRow(path, slot); table.rows_.set(slot.n, row); }
    if (row.nextSibling !== before || row.parentNode !== body) body.insertBefore(row, before);
    showSlotRow(row, slot, s);
    before = row;
  }
}

// The edits of the whole table and of one chosen slot.
function slotTools(path) {
  const tag = (what) => `${what} (${path})`;
  const slotField = el("input", { type: "text", inputmode: "numeric", class: "edit-slot", "aria-label": tag("slot to edit"), size: 4 });
  const toField = el("input", { type: "text", inputmode: "numeric", class: "copy-to", "aria-label": tag("copy to slot, empty for the first free"), placeholder: "free", size: 4 });
  const chosen = (origin) => {
    const n = Number(slotField.value);
    if (!Number.isInteger(n) || slotField.value.trim() === "") { showError("choose a slot by its number", origin); return null; }
    return n;
  };
  const act = (cls, text, label, make) => el("button", { type: "button", class: cls, text, "aria-label": tag(label),
    onclick: (e) => { const line = make(e.currentTarget); if (line) send(`${path} ${line}`, null, e.currentTarget); } });
  const clear = el("button", { type: "button", class: "clear", text: "clear", "aria-label": tag("clear every unlocked slot"), onclick: (e) => {
    const s = view.storages[path];
    const going = s.slots.filter((x) => !x.locked).length;
    if (!going) return showStatus("no unlocked slot to clear");
    if (confirm(`Clear ${going} unlocked slot${going === 1 ? "" : "s"} of ${path}?`)) send(`${path} clear`, null, e.currentTarget);
  } });
  return el("div", { class: "tool slot-edit" },
    el("label", {}, "slot ", slotField),
    act("copy", "copy to", "copy the slot", (b) => { const n = chosen(b); if (n === null) return null;
      const to = toField.value.trim(); if (to && !/^\d+$/.test(to)) { showError("copy to a slot number, or leave it empty", toField); return null; }
      return `copy ${n}${to ? " " + to : ""}`; }), toField,
    act("insert", "insert", "insert a slot here, storing into it", (b) => { const n = chosen(b); return n === null ? null : `insert ${n}`; }),
    act("remove", "remove", "remove the slot, closing the gap", (b) => { const n = chosen(b); return n === null ? null : `remove ${n}`; }),
    act("renumber", "renumber", "renumber the slots from 1", () => "renumber"),
    act("lockall", "lock all", "lock every slot", () => "lockall 1"),
    act("unlockall", "unlock all", "unlock every slot", () => "lockall 0"),
    clear);
}

function storeForm(path) {
  const number = editable(el("input", { type: "text", inputmode: "numeric", class: "store-slot", "aria-label": `slot to store into (${path})`, size: 4 }), () => {});
  const store = el("button", { type: "button", class: "store-new", text: "store into", onclick: () => {
    const n = Math.trunc(Number(number.value));
    if (!Number.isFinite(n) || n < 0 || number.value.trim() === "") return showError("store into a slot number from 0 up", number);
    storeInto(path, n, store);
    delete number.dataset.touched;
  } });
  number.addEventListener("input", () => { number.dataset.touched = "1"; });
  return el("div", { class: "tool store-form" }, store, number);
}

// The number offered for a store follows the table until the user types one.
function showStoreForm(section, s) {
  const number = section.querySelector(".store-slot");
  if (!number.dataset.touched && number !== document.activeElement) number.value = String(nextSlot(s));
}
