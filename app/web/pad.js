// The morph pad: the used slots as points, blended by inverse-distance weighting.
"use strict";

const PAD = 260;

function padOf(path, s) {
  const key = "zev-pad:" + path;
  if (!view.pads[path]) {
    let saved = null;
    try { saved = JSON.parse(sessionStorage.getItem(key)); } catch (e) { saved = null; }
    view.pads[path] = saved && saved.points ? saved : { points: {}, pointer: null };
  }
  const pad = view.pads[path];
  s.slots.forEach((slot, i) => {
    if (pad.points[slot.n]) return;
    const angle = (i / Math.max(1, s.slots.length)) * 2 * Math.PI - Math.PI / 2;
    pad.points[slot.n] = [0.5 + 0.38 * Math.cos(angle), 0.5 + 0.38 * Math.sin(angle)];
  });
  pad.save = () => sessionStorage.setItem(key, JSON.stringify({ points: pad.points, pointer: pad.pointer }));
  return pad;
}

// The weights of inverse-distance weighting with power 2, as the help states.
function morphWeights(points, pointer) {
  const slots = Object.keys(points).map(Number);
  const d = slots.map((n) => Math.hypot(points[n][0] - pointer[0], points[n][1] - pointer[1]));
  const hit = d.findIndex((x) => x < 1e-6);
  if (hit >= 0) return slots.map((n, i) => [n, i === hit ? 1 : 0]);
  const inv = d.map((x) => 1 / (x * x));
  const sum = inv.reduce((p, q) => p + q, 0);
  return slots.map((n, i) => [n, inv[i] / sum]);
}
view.morphWeights = morphWeights;

// recallmulti's words: a slot with the whole weight as its long, else slot.weight.
function morphAtoms(weights) {
  const whole = weights.find(([, w]) => w >= 0.99995);
  if (whole) return [String(whole[0])];
  return weights.map(([n, w]) => (n + Math.min(w, 0.9999)).toFixed(4));
}
view.morphAtoms = morphAtoms;

function morphPad(path, s) {
  const pad = padOf(path, s);
  const used = {};
  s.slots.forEach((slot) => { used[slot.n] = pad.points[slot.n]; });
  const canvas = el("canvas", { class: "morph", width: PAD, height: PAD, id: "pad-" + cssId(path) });
  const draw = () => {
    const g = canvas.getContext("2d");
    g.clearRect(0, 0, PAD, PAD);
    g.fillStyle = "#1d2430";
    g.fillRect(0, 0, PAD, PAD);
    const weights = pad.pointer && Object.keys(used).length ? new Map(morphWeights(used, pad.pointer)) : new Map();
    for (const slot of s.slots) {
      const [x, y] = used[slot.n];
      const w = weights.get(slot.n) || 0;
      g.beginPath();
      g.arc(x * PAD, y * PAD, 7 + 14 * w, 0, 2 * Math.PI);
      g.fillStyle = `rgba(255, 170, 60, ${0.35 + 0.65 * w})`;
      g.fill();
      g.fillStyle = "#e8ecf2";
      g.font = "12px sans-serif";
      g.fillText(slot.n + (slot.name ? " " + slot.name : ""), x * PAD + 10, y * PAD - 9);
    }
    if (pad.pointer) {
      g.strokeStyle = "#7fd4ff";
      g.lineWidth = 2;
      g.beginPath();
      g.arc(pad.pointer[0] * PAD, pad.pointer[1] * PAD, 6, 0, 2 * Math.PI);
      g.stroke();
    }
  };
  const at = (e) => {
    const r = canvas.getBoundingClientRect();
    return [Math.min(1, Math.max(0, (e.clientX - r.left) / r.width)), Math.min(1, Math.max(0, (e.clientY - r.top) / r.height))];
  };
  const blend = () => {
    if (!Object.keys(used).length) return;
    const atoms = morphAtoms(morphWeights(used, pad.pointer));
    view.lastMorph = { path, atoms };
    send(`${path} recallmulti ${atoms.join(" ")}`, "morph:" + path);
  };
  let dragging = null;
  canvas.addEventListener("pointerdown", (e) => {
    const p = at(e);
    const grabbed = Object.keys(used).find((n) => Math.hypot((used[n][0] - p[0]) * PAD, (used[n][1] - p[1]) * PAD) < 9);
    dragging = grabbed !== undefined && !e.altKey ? { slot: grabbed } : { pointer: true };
    canvas.setPointerCapture(e.pointerId);
    move(p);
  });
  const move = (p) => {
    if (!dragging) return;
    if (dragging.slot !== undefined) used[dragging.slot] = pad.points[dragging.slot] = p;
    else { pad.pointer = p; blend(); }
    pad.save();
    draw();
  };
  canvas.addEventListener("pointermove", (e) => move(at(e)));
  canvas.addEventListener("pointerup", () => { dragging = null; });
  draw();
  return el("div", { class: "pad-side" }, el("div", { class: "pad-label", text: "morph pad" }), canvas);
}
