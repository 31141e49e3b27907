// The patcher tree: every box, and a control per atom of each client's value.
"use strict";

// Each client's controls by path, so that an update of thousands of values finds them
// without searching the page.
const controlBoxes = new Map();

function buildTree() {
  const tree = document.getElementById("tree");
  tree.textContent = "";
  controlBoxes.clear();
  for (const node of view.tree) {
    const row = el("div", { class: "node " + node.kind, id: "node-" + cssId(node.path), "data-path": node.path });
    row.style.paddingLeft = (node.depth * 1.2) + "em";
    row.append(el("span", { class: "name", text: nodeLabel(node) }),
               el("span", { class: "class", text: node.class }));
    if (node.kind === "client") {
      const box = el("span", { class: "controls" });
      controlBoxes.set(node.path, { box, inputs: [] });
      row.append(box);
    }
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
  const words = controlBoxes.get(path).inputs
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
  const entry = controlBoxes.get(path);
  const v = view.values[path];
  if (!entry || !v) return;
  const box = entry.box;
  if (box.dataset.types !== v.types) {
    box.textContent = "";
    box.dataset.types = v.types;
    v.atoms.forEach((a, i) => box.append(...atomControls(path, i, a, v.types[i])));
    if (v.atoms.length === 0) box.append(el("span", { class: "empty", text: "(no value)" }));
    entry.inputs = [...box.querySelectorAll("[data-index]")];
  }
  box.title = v.text;
  box.dataset.text = v.text;
  for (const c of entry.inputs) {
    const a = v.atoms[Number(c.dataset.index)];
    if (c === document.activeElement && c.type !== "range" && !force) continue;
    if (c.type === "range") {
      const x = Number(a);
      if (x > Number(c.max)) c.max = String(x * 2);
      if (x < Number(c.min)) c.min = String(x * 2);
      c.value = a;
    } else {
      c.value = atomText(a, c.dataset.type);
    }
  }
}
