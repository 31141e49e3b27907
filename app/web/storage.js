// A storage object's panel: its name with the unsaved mark and current file, where it
// stands (a slot, an interpolation or a mix), its files, slots, pad and windows.
"use strict";

function buildStorages() {
  const all = document.getElementById("storages");
  all.textContent = "";
  for (const path of Object.keys(view.storages)) {
    all.append(el("section", { class: "panel storage", id: "storage-" + cssId(path), "data-path": path, "aria-label": `storage object ${path}` }));
    showStorage(path);
  }
}

function storageSection(path) { return document.getElementById("storage-" + cssId(path)); }

// The mix a recallmulti left, as [[slot, weight]...], or null once the position moved.
function storageMix(s) {
  return Array.isArray(s.mix) && s.mix.length ? s.mix.map((x) => [x.slot, x.weight]) : null;
}

function positionText(s) {
  const mix = storageMix(s);
  if (mix) return "mix of " + mix.map(([n, w]) => `${n} (${Math.round(w * 100)}%)`).join(", ");
  if (!s.current || !s.current.atoms.length) return "no slot recalled";
  const a = s.current.atoms;
  if (a.length === 3) return `between ${a[0]} and ${a[1]} at ${atomShort(a[2], "f")}`;
  return Number(a[0]) < 0 ? "no slot recalled" : `slot ${a[0]}`;
}

function storagePanel(section, path) {
  section.append(
    el("h2", {}, el("span", { class: "storage-name", text: path }),
       el("span", { class: "unsaved", title: "unsaved changes", "aria-label": "unsaved changes", hidden: "" }, "\u25cf unsaved"),
       el("span", { class: "file" })),
    el("div", { class: "where", role: "status", "aria-live": "polite" }),
    el("div", { class: "tool history" },
       el("button", { type: "button", class: "undo", onclick: (e) => send(`:undo ${path}`, null, e.currentTarget) }),
       el("button", { type: "button", class: "redo", onclick: (e) => send(`:redo ${path}`, null, e.currentTarget) })),
    fileTools(path),
    el("div", { class: "storage-columns" },
       el("div", { class: "slots-side" }, el("div", { class: "slot-list" }),
          el("div", { class: "slot-tools" }, storeForm(path), interpolation(path), fadeForm(path)), slotTools(path)),
       el("div", { class: "pad-holder" })),
    el("div", { class: "window-buttons" }), el("div", { class: "windows" }));
}

// Drawn at each change of the object; the pad only when the slots themselves change, so
// that a drag goes on while the recalls it causes come back.
function showStorage(path) {
  const section = storageSection(path);
  const s = view.storages[path];
  if (!section || !s) return;
  if (!section.firstChild) storagePanel(section, path);
  showFiles(section, s);
  showHistory(section, s);
  section.querySelector(".where").textContent = positionText(s);
  showSlotTable(path, s, section.querySelector(".slot-list"));
  showStoreForm(section, s);
  const slotsKey = JSON.stringify(s.slots.map((x) => [x.n, x.name]));
  if (section.dataset.slots !== slotsKey) {
    section.dataset.slots = slotsKey;
    showSlotMenus(section, s);
    section.querySelector(".pad-holder").replaceChildren(morphPad(path, s));
  }
  showPosition(section, s);
  section.querySelector(".window-buttons").replaceChildren(...windowButtons(path, s));
  showWindows(section, path, s);
}

// The steps :undo and :redo would take, where the server names them.
function showHistory(section, s) {
  const holder = section.querySelector(".history");
  holder.hidden = !("undo" in s || "redo" in s);
  for (const kind of ["undo", "redo"]) {
    const button = holder.querySelector("." + kind);
    const step = s[kind];
    button.textContent = step ? `${kind} ${step}` : kind;
    button.title = step ? `${kind} ${step}` : `nothing to ${kind}`;
    button.disabled = !step;
    button.setAttribute("aria-label", step ? `${kind} "${step}" (${section.dataset.path})` : `nothing to ${kind} (${section.dataset.path})`);
  }
}

function interpolation(path) {
  const a = el("select", { class: "slot-a", "aria-label": `interpolate from slot (${path})` });
  const b = el("select", { class: "slot-b", "aria-label": `interpolate to slot (${path})` });
  const x = el("input", { type: "range", class: "position", min: "0", max: "1", step: "0.001", value: "0",
                          "aria-label": `interpolation position (${path})` });
  const shown = el("output", { class: "position-text", text: "0.000" });
  const go = () => {
    shown.textContent = Number(x.value).toFixed(3);
    if (a.value !== "" && b.value !== "") send(`${path} recall ${a.value} ${b.value} ${floatWord(Number(x.value))}`, "interp:" + path, x);
  };
  x.addEventListener("input", go);
  x.addEventListener("pointerdown", () => { x.dataset.dragging = "1"; });
  x.addEventListener("pointerup", () => { delete x.dataset.dragging; });
  a.addEventListener("change", go);
  b.addEventListener("change", go);
  return el("div", { class: "tool interp" }, el("span", { text: "between" }), a, el("span", { text: "and" }), b, x, shown);
}

function showSlotMenus(section, s) {
  for (const cls of ["slot-a", "slot-b"]) {
    const sel = section.querySelector(".interp ." + cls);
    const was = sel.value;
    sel.replaceChildren(...s.slots.map((slot) => el("option", { value: slot.n, text: slot.n + (slot.name ? " " + slot.name : "") })));
    const fallback = cls === "slot-a" ? s.slots[0] : s.slots[1] || s.slots[0];
    sel.value = usedSlot(s, Number(was)) ? was : fallback ? String(fallback.n) : "";
  }
}

// The interpolation controls follow the position the object reports: an interpolated
// recall puts them where it stands; a plain recall of one of the two chosen slots moves the
// slider to its end, of another slot makes it the first of the pair at 0.
function showPosition(section, s) {
  const x = section.querySelector(".interp .position");
  if (!x || x.dataset.dragging || !s.current) return;
  const a = section.querySelector(".interp .slot-a"), b = section.querySelector(".interp .slot-b");
  const atoms = s.current.atoms;
  let pos = null;
  if (atoms.length === 3) {
    a.value = String(atoms[0]);
    b.value = String(atoms[1]);
    pos = Number(atoms[2]);
  } else if (atoms.length === 1 && Number(atoms[0]) >= 0 && !storageMix(s)) {
    const n = String(atoms[0]);
    if (n === b.value && n !== a.value) pos = 1;
    else if (n === a.value) pos = 0;
    else if (usedSlot(s, Number(n))) { a.value = n; pos = 0; }
  }
  if (pos === null) return;
  x.value = String(pos);
  section.querySelector(".interp .position-text").textContent = pos.toFixed(3);
}

function fadeForm(path) {
  const time = el("input", { type: "text", inputmode: "decimal", class: "fade-time", value: "2", size: 3, "aria-label": `fade time in seconds (${path})` });
  return el("label", { class: "tool fade-form" }, "fade time ", time, " s");
}

// From where the object stands to slot n, over the fade time.
function fadeTo(path, n, origin) {
  const field = storageSection(path).querySelector(".fade-time");
  const seconds = numberWord(field.value, "f");
  if (seconds === null || Number(seconds) < 0) return showError("the fade time is a number of seconds", field);
  send(`:fade ${path} ${n} ${seconds}`, null, origin);
}
