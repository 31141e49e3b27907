// The console (the lines zev prints, errors marked) and the command line.
"use strict";

function lineKind(line) {
  if (line.startsWith("error")) return "error";
  if (line.startsWith("zev: ")) return "problem";
  if (line.startsWith("post")) return "post";
  return "";
}

function consoleLine(line, kind) {
  const out = document.getElementById("console");
  kind = kind || lineKind(line);
  const row = el("div", { class: "line " + kind, text: line });
  out.append(row);
  while (out.childNodes.length > 1000) out.removeChild(out.firstChild);
  out.scrollTop = out.scrollHeight;
}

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
