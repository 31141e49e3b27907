// The console (the lines zev prints, errors marked) and the command line.
"use strict";

function lineKind(line) {
  if (line.startsWith("error")) return "error";
  if (line.startsWith("zev: ")) return "problem";
  if (line.startsWith("post")) return "post";
  return "";
}

const CONSOLE_LINES = 1000;

// Appends lines at once (a state brings hundreds): one layout for the scroll, not one each.
function consoleLines(lines, kind) {
  if (!lines.length) return;
  const out = document.getElementById("console");
  const rows = document.createDocumentFragment();
  for (const line of lines.slice(-CONSOLE_LINES)) rows.append(el("div", { class: "line " + (kind || lineKind(line)), text: line }));
  out.append(rows);
  for (let extra = out.childNodes.length - CONSOLE_LINES; extra > 0; --extra) out.removeChild(out.firstChild);
  out.scrollTop = out.scrollHeight;
}

function consoleLine(line, kind) { consoleLines([line], kind); }

function commandLine() {
  const form = document.getElementById("command-form");
  const input = document.getElementById("command");
  form.addEventListener("submit", (e) => {
    e.preventDefault();
    const line = input.value;
    if (!line.trim()) return;
    view.history.push(line);
    view.historyAt = view.history.length;
    input.value = "";
    send(line, null, input);
  });
  input.addEventListener("keydown", (e) => {
    if (e.key !== "ArrowUp" && e.key !== "ArrowDown") return;
    e.preventDefault();
    view.historyAt = Math.max(0, Math.min(view.history.length, view.historyAt + (e.key === "ArrowUp" ? -1 : 1)));
    input.value = view.history[view.historyAt] || "";
  });
}
