// A client's controls: a number field and a slider per number, a text field per symbol.
// Each shows what the engine holds; what is typed or dragged goes out as :set.
"use strict";

function clientControls(path) {
  const row = treeView.list && treeView.list.row(path);
  return row ? row.querySelector(".controls") : null;
}

// The value's words with atom index replaced by word: the other atoms as the engine holds them.
function setAtom(path, index, word, origin) {
  const v = view.values[path];
  if (!v) return;
  const words = v.atoms.map((a, i) => (i === index ? word : atomWord(a, v.types[i])));
  send(":set " + path + " " + words.join(" "), "set:" + path, origin, () => showValue(path));
}

function atomLabel(path, index, count, what) {
  return count > 1 ? `${path} ${what} ${index + 1}` : `${path} ${what}`;
}

function numberField(path, index, type, count) {
  const input = el("input", { class: "atom number", type: "text", inputmode: "decimal", spellcheck: "false",
                              "data-index": index, "data-type": type, "aria-label": atomLabel(path, index, count, "value") });
  editable(input, () => {
    const word = numberWord(input.value, type);
    if (word === null) {
      showError(`not a number: "${input.value}"; ${path} keeps its value`, input);
      showValue(path);
      return;
    }
    setAtom(path, index, word, input);
  });
  // The full text while the field has the focus, six digits otherwise.
  input.addEventListener("focus", () => { if (!input.dataset.edited) input.value = input.dataset.full || input.value; });
  input.addEventListener("blur", () => { if (!input.dataset.edited) input.value = input.dataset.short || input.value; });
  return input;
}

function slider(path, index, type, count) {
  const input = el("input", { class: "slider", type: "range", "data-index": index, "data-type": type,
                              "aria-label": atomLabel(path, index, count, "slider") });
  input.addEventListener("pointerdown", () => { input.dataset.dragging = "1"; });
  const release = () => { delete input.dataset.dragging; showValue(path); };
  input.addEventListener("pointerup", release);
  input.addEventListener("pointercancel", release);
  input.addEventListener("input", () => {
    const x = Number(input.value);
    setAtom(path, index, type === "l" ? String(Math.round(x)) : floatWord(x), input);
  });
  return input;
}

function symbolField(path, index, count) {
  const input = el("input", { class: "atom symbol", type: "text", spellcheck: "false", "data-index": index, "data-type": "s",
                              "aria-label": atomLabel(path, index, count, "symbol") });
  editable(input, () => setAtom(path, index, quoteSymbol(input.value), input));
  return input;
}

function buildControls(box, path, v) {
  box.textContent = "";
  box.dataset.types = v.types;
  const n = v.atoms.length;
  v.types.split("").forEach((type, i) => {
    if (type === "s") box.append(symbolField(path, i, n));
    else box.append(numberField(path, i, type, n), slider(path, i, type, n));
  });
  if (n === 0) box.append(el("span", { class: "empty", text: "(no value)" }));
}

function showSlider(input, path, index, x, v) {
  if (input.dataset.dragging) return;
  const [lo, hi] = sliderRange(path, index, x, v);
  if (input.min !== String(lo)) input.min = String(lo);
  if (input.max !== String(hi)) input.max = String(hi);
  const step = input.dataset.type === "l" ? "1" : String((hi - lo) / 1000);
  if (input.step !== step) input.step = step;
  input.value = String(x);
}

// Draws a client's value into its controls, when its row is drawn; else there is nothing
// to do, as the row reads the value when it comes into view.
function showValue(path, box = clientControls(path)) {
  const v = view.values[path];
  if (!box || !v) return;
  if (box.dataset.types !== v.types) buildControls(box, path, v);
  box.title = v.text;
  box.dataset.text = v.text;
  for (const c of box.children) {
    if (c.dataset.index == null) continue;
    const i = Number(c.dataset.index);
    const a = v.atoms[i], type = v.types[i];
    if (c.type === "range") { showSlider(c, path, i, Number(a), v); continue; }
    c.dataset.full = atomText(a, type);
    c.dataset.short = atomShort(a, type);
    setField(c, c === document.activeElement ? c.dataset.full : c.dataset.short);
  }
}

// Draws the changed values of the rows drawn: by the rows when they are fewer (a recall
// changes thousands of clients, of which a screen shows a few dozen).
function showValues(values, paths) {
  const drawn = treeView.list ? treeView.list.drawn : new Map();
  if (paths.length <= drawn.size) {
    paths.forEach((path) => showValue(path));
    return;
  }
  for (const [path, row] of drawn) if (path in values) showValue(path, row.querySelector(".controls"));
}
