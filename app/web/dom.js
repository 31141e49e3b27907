// Small DOM helpers shared by the page's parts.
"use strict";

function el(tag, attrs, ...children) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs || {})) {
    if (v == null) continue;
    if (k.startsWith("on")) e.addEventListener(k.slice(2), v);
    else if (k === "class") e.className = v;
    else if (k === "text") e.textContent = v;
    else e.setAttribute(k, v);
  }
  for (const c of children) if (c != null) e.append(c);
  return e;
}

function cssId(path) { return path.replace(/[^A-Za-z0-9_-]/g, (c) => "_" + c.charCodeAt(0) + "_"); }

// A text field that a redraw must not overwrite while its text is being typed: it counts
// as edited from the first keystroke until its change is sent or it loses focus.
function editable(input, commit) {
  let before = "";
  input.addEventListener("focus", () => { before = input.value; });
  input.addEventListener("input", () => { input.dataset.edited = "1"; });
  input.addEventListener("change", () => {
    delete input.dataset.edited;
    if (input.dataset.cancelled) { delete input.dataset.cancelled; return; }
    commit();
  });
  // Escape drops what was typed: the field goes back to what the engine holds.
  input.addEventListener("keydown", (e) => {
    if (e.key !== "Escape" || !input.dataset.edited) return;
    delete input.dataset.edited;
    input.dataset.cancelled = "1";
    input.value = input.dataset.pending != null ? input.dataset.pending : before;
    input.blur();
  });
  input.addEventListener("blur", () => {
    delete input.dataset.cancelled;
    if (input.dataset.edited) return;
    if (input.dataset.pending != null) { input.value = input.dataset.pending; delete input.dataset.pending; }
  });
  return input;
}

// Sets what a field shows, unless the user is typing into it: then the engine's text waits
// until the field is left.
function setField(input, text) {
  if (input.dataset.edited) { input.dataset.pending = text; return; }
  if (input.value !== text) input.value = text;
}
