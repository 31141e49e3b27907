// A list that keeps in the DOM only the rows in view and a margin around them, so that a
// patcher of any size costs the page the same. Rows have one height; a row is made when it
// comes into view and dropped when it leaves, except one holding a field being typed into.
"use strict";

function virtualList(viewport, options) {
  const { rowHeight, make, refresh } = options;
  const margin = options.margin || 10;
  const spacer = el("div", { class: "vlist-spacer" });
  viewport.replaceChildren(spacer);
  const list = { keys: [], drawn: new Map(), frame: 0, spacer };

  list.draw = () => {
    list.frame = 0;
    const n = list.keys.length;
    spacer.style.height = n * rowHeight + "px";
    const top = viewport.scrollTop;
    const height = viewport.clientHeight || 600;
    const first = Math.max(0, Math.floor(top / rowHeight) - margin);
    const last = Math.min(n, Math.ceil((top + height) / rowHeight) + margin);
    const wanted = new Map();
    for (let i = first; i < last; ++i) wanted.set(list.keys[i], i);
    for (const [key, row] of list.drawn) {
      if (wanted.has(key)) continue;
      // A field being typed into keeps its row, out of sight, until it comes back.
      if (row.contains(document.activeElement) && document.activeElement.dataset.edited) {
        row.style.transform = "translateY(-100000px)";
        continue;
      }
      row.remove();
      list.drawn.delete(key);
    }
    for (const [key, i] of wanted) {
      let row = list.drawn.get(key);
      if (!row) {
        row = make(key, i);
        row.classList.add("vrow");
        list.drawn.set(key, row);
        spacer.append(row);
      } else if (refresh) {
        refresh(row, key, i);
      }
      row.style.transform = `translateY(${i * rowHeight}px)`;
    }
  };
  list.schedule = () => { if (!list.frame) list.frame = requestAnimationFrame(list.draw); };
  // New keys in order: rows still wanted keep their elements.
  list.setKeys = (keys) => { list.keys = keys; list.draw(); };
  list.row = (key) => list.drawn.get(key);
  // Drops the drawn rows that stale(key, row) says are out of date; they are made again.
  list.drop = (stale) => {
    for (const [key, row] of list.drawn) if (stale(key, row)) { row.remove(); list.drawn.delete(key); }
  };
  list.scrollTo = (key) => {
    const i = list.keys.indexOf(key);
    if (i >= 0) viewport.scrollTop = Math.max(0, i * rowHeight - viewport.clientHeight / 2);
    list.draw();
  };
  viewport.addEventListener("scroll", list.schedule, { passive: true });
  window.addEventListener("resize", list.schedule);
  return list;
}
