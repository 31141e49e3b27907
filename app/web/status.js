// Errors in sight: a problem in the answer to something the page sent is shown beside the
// control that sent it and in the status line, in the console's error colour, for a while.
"use strict";

const ERROR_SHOWN_MS = 6000;

function isProblem(line) {
  return line.startsWith("error") || line.startsWith("zev: ") || /^\(\d+\) /.test(line) || line.startsWith("(not sent");
}

function showStatus(text, kind) {
  const status = document.getElementById("status");
  status.textContent = text;
  status.className = "status " + (kind || "");
  clearTimeout(showStatus.timer);
  showStatus.timer = setTimeout(() => { status.textContent = ""; status.className = "status"; }, ERROR_SHOWN_MS);
}

function showError(text, origin) {
  showStatus(text, "error");
  if (!origin || !origin.isConnected) return;
  const holder = origin.closest("td, .controls, .tool, .slot-tools, .files, .node, .pad-side") || origin.parentElement;
  let note = holder.querySelector(":scope > .beside-error");
  if (!note) {
    note = el("span", { class: "beside-error", role: "alert", id: "error-" + Math.random().toString(36).slice(2) });
    holder.append(note);
  }
  note.textContent = text;
  origin.setAttribute("aria-invalid", "true");
  origin.setAttribute("aria-describedby", note.id);
  clearTimeout(note.timer);
  note.timer = setTimeout(() => {
    note.remove();
    origin.removeAttribute("aria-invalid");
    origin.removeAttribute("aria-describedby");
  }, ERROR_SHOWN_MS);
}
