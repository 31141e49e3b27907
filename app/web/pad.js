// The morph pad: the used slots as points, blended by inverse-distance weighting.
"use strict";

const PAD = 260;
const HIT = 9;          // px: a press this close to a point takes that point
const KEY_STEP = 1 / 50;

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

// Labels placed where they overlap no other: right above, right below, left above, left
// below the point; when none is free, the slot number alone (the full label on hover).
function layoutLabels(g, s, used) {
  const boxes = [];
  const overlaps = (r) => boxes.some((b) => r.x < b.x + b.w && b.x < r.x + r.w && r.y < b.y + b.h && b.y < r.y + r.h);
  return s.slots.map((slot) => {
    const [px, py] = used[slot.n].map((c) => c * PAD);
    const full = slot.n + (slot.name ? " " + slot.name : "");
    for (const text of [full, String(slot.n)]) {
      const w = Math.min(g.measureText(text).width, PAD - 4), h = 13;
      for (const [dx, dy] of [[10, -21], [10, 8], [-10 - w, -21], [-10 - w, 8]]) {
        const r = { x: Math.max(2, Math.min(PAD - w - 2, px + dx)), y: Math.max(2, Math.min(PAD - h - 2, py + dy)), w, h };
        if (overlaps(r)) continue;
        boxes.push(r);
        return { slot: slot.n, text, full, ...r };
      }
    }
    const r = { x: px + 10, y: py - 21, w: g.measureText(String(slot.n)).width, h: 13 };
    boxes.push(r);
    return { slot: slot.n, text: String(slot.n), full, ...r };
  });
}

function morphPad(path, s) {
  const pad = padOf(path, s);
  const used = {};
  s.slots.forEach((slot) => { used[slot.n] = pad.points[slot.n]; });
  const canvas = el("canvas", { class: "morph", width: PAD, height: PAD, id: "pad-" + cssId(path), tabindex: "0", role: "application",
    "aria-label": `morph pad of ${path}: arrow keys move the cursor, Enter stores the mix into a new slot` });
  const moveToggle = el("input", { type: "checkbox", class: "move-points", "aria-label": `move points on the pad (${path})` });
  let labels = [];
  const draw = () => {
    const g = canvas.getContext("2d");
    g.clearRect(0, 0, PAD, PAD);
    g.fillStyle = "#1d2430";
    g.fillRect(0, 0, PAD, PAD);
    g.font = "12px sans-serif";
    g.textBaseline = "top";
    const weights = pad.pointer && s.slots.length ? new Map(morphWeights(used, pad.pointer)) : new Map();
    for (const slot of s.slots) {
      const [x, y] = used[slot.n];
      const w = weights.get(slot.n) || 0;
      g.beginPath();
      g.arc(x * PAD, y * PAD, 7 + 14 * w, 0, 2 * Math.PI);
      g.fillStyle = `rgba(255, 170, 60, ${0.35 + 0.65 * w})`;
      g.fill();
    }
    labels = layoutLabels(g, s, used);
    g.fillStyle = "#e8ecf2";
    for (const l of labels) g.fillText(l.text, l.x, l.y, l.w);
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
    if (!s.slots.length || !pad.pointer) return;
    const atoms = morphAtoms(morphWeights(used, pad.pointer));
    view.lastMorph = { path, atoms };
    send(`${path} recallmulti ${atoms.join(" ")}`, "morph:" + path, canvas);
  };
  const pointOn = (p) => s.slots.map((x) => x.n).find((n) => Math.hypot((used[n][0] - p[0]) * PAD, (used[n][1] - p[1]) * PAD) < HIT);
  const labelOn = (p) => labels.find((l) => p[0] * PAD >= l.x && p[0] * PAD <= l.x + l.w && p[1] * PAD >= l.y && p[1] * PAD <= l.y + l.h);
  let dragging = null;
  canvas.addEventListener("pointerdown", (e) => {
    if (!view.live) return;
    const p = at(e);
    const label = labelOn(p);
    const point = pointOn(p);
    canvas.setPointerCapture(e.pointerId);
    if ((e.altKey || moveToggle.checked) && point !== undefined) dragging = { slot: point, dx: 0, dy: 0 };
    else if (label) dragging = { slot: label.slot, dx: used[label.slot][0] - p[0], dy: used[label.slot][1] - p[1] };
    else if (point !== undefined) {
      // On a point: that slot gets the whole weight, as its plain recall.
      pad.pointer = used[point].slice();
      pad.save();
      draw();
      send(`${path} recall ${point}`, "morph:" + path, canvas);
      dragging = { pointer: true };
      return;
    } else dragging = { pointer: true };
    move(p);
  });
  const move = (p) => {
    if (!dragging) return;
    if (dragging.slot !== undefined) {
      used[dragging.slot] = pad.points[dragging.slot] = [Math.min(1, Math.max(0, p[0] + dragging.dx)), Math.min(1, Math.max(0, p[1] + dragging.dy))];
    } else {
      pad.pointer = p;
      blend();
    }
    pad.save();
    draw();
  };
  canvas.addEventListener("pointermove", (e) => {
    const p = at(e);
    if (dragging) return move(p);
    const label = labelOn(p);
    canvas.title = label ? label.full : "";
  });
  const stop = () => { dragging = null; };
  canvas.addEventListener("pointerup", stop);
  canvas.addEventListener("pointercancel", stop);
  canvas.addEventListener("keydown", (e) => {
    const step = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] }[e.key];
    if (step) {
      e.preventDefault();
      const p = pad.pointer || [0.5, 0.5];
      pad.pointer = [Math.min(1, Math.max(0, p[0] + step[0] * KEY_STEP)), Math.min(1, Math.max(0, p[1] + step[1] * KEY_STEP))];
      pad.save();
      draw();
      blend();
    } else if (e.key === "Enter" && pad.pointer && s.slots.length) {
      e.preventDefault();
      const n = nextSlot(view.storages[path]);
      const mix = morphWeights(used, pad.pointer).filter(([, w]) => w > 0.00005).map(([k]) => k);
      send(`${path} store ${n} ; ${path} slotname ${n} ${quoteSymbol("mix " + mix.join(" "))}`, null, canvas);
    }
  });
  draw();
  return el("div", { class: "pad-side" }, el("div", { class: "pad-label", text: "morph pad" }), canvas,
            el("label", { class: "pad-move" }, moveToggle, " move points"));
}
