// The storage object's weighted recall worked out in 32-bit floats as its definition
// states, to check what the clients received.
const f = Math.fround;

// The pairs (slot, weight / W) of recallmulti's words.
export function multiPairs(words) {
  const raw = [];
  for (const word of words) {
    if (/^-?\d+$/.test(word)) { raw.push([Number(word), 1]); continue; }
    const x = f(Number(word));
    const slot = Math.trunc(x);
    raw.push([slot, f(x - slot)]);
  }
  let W = 0;
  for (const [, w] of raw) W = f(W + w);
  if (W < 0.01) W = f(0.01);
  return raw.map(([slot, w]) => [slot, f(w / W)]);
}

// The value one client receives; records maps a slot to its stored atoms (numbers and
// strings for symbols). undefined when the client is sent nothing.
export function multiValue(words, records) {
  const pairs = multiPairs(words);
  const found = pairs.map(([slot]) => records[slot]);
  const counts = found.filter((r) => r && r.length).map((r) => r.length);
  if (!counts.length) return undefined;
  const m = Math.min(...counts);
  const result = new Array(m).fill(0);
  pairs.forEach(([, w], p) => {
    const r = found[p];
    if (!r) return;
    const n = Math.min(m, r.length);
    for (let k = 0; k < n; ++k) {
      if (typeof r[k] === "string") { if (p === 0) result[k] = r[k]; continue; }
      if (typeof result[k] !== "string") result[k] = f(result[k] + f(f(r[k]) * w));
    }
    for (let k = 0; k < n; ++k) {
      if (typeof result[k] !== "number") continue;
      if (result[k] > 0) result[k] = f(result[k] + f(0.00005));
      else if (result[k] < 0) result[k] = f(result[k] - f(0.00005));
    }
  });
  return result;
}
