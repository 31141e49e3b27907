// A storage object: its slots, storing, recalling, naming, locking and interpolating.
"use strict";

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
