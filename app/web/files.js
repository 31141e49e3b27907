// Saving and opening preset files with the storage object's own messages: Save writes the
// current file again in its form, Save as writes a typed name (XML or JSON by its
// extension), Open reads one of the preset files zev lists (:files).
"use strict";

function currentFile(s) { return s.file && s.file.name ? s.file.name : ""; }

function isUnsaved(s) { return s.unsaved === true || s.unsaved === 1; }

function fileTools(path) {
  const tag = (what) => `${what} (${path})`;
  const name = el("input", { type: "text", class: "save-name", spellcheck: "false", placeholder: "name.json or name.xml",
                             "aria-label": tag("file name to save as") });
  const list = el("select", { class: "open-list", "aria-label": tag("preset file to open") }, el("option", { value: "", text: "(files)" }));
  list.addEventListener("pointerdown", () => listFiles(list));
  list.addEventListener("keydown", (e) => { if (["ArrowDown", "ArrowUp", "Enter", " "].includes(e.key)) listFiles(list); });
  const button = (cls, text, label, act) => el("button", { type: "button", class: cls, text, "aria-label": tag(label), onclick: (e) => act(e.currentTarget) });
  return el("div", { class: "tool files" },
    button("save", "Save", "save to the current file", (b) => save(path, b)),
    el("span", { class: "save-as-group" }, name, button("save-as", "Save as", "save as the typed name", (b) => saveAs(path, name, b))),
    el("span", { class: "open-group" }, list, button("open-file", "Open", "open the chosen file", (b) => openFile(path, list, b))));
}

function showFiles(section, s) {
  const path = section.dataset.path;
  const file = currentFile(s);
  section.querySelector("h2 .file").textContent = file ? file + (s.file.form ? ` (${s.file.form.toUpperCase()})` : "") : "no file";
  section.querySelector("h2 .file").title = file ? "the current file" : "not read from or written to a file yet";
  const mark = section.querySelector("h2 .unsaved");
  if (isUnsaved(s)) mark.removeAttribute("hidden");
  else mark.setAttribute("hidden", "");
}

// A write whose reply says 0 wrote nothing: that is an error too.
function checkWritten(origin) {
  return (answer, problems) => {
    const line = answer.split("\n").find((l) => /: (write|read) .* [01]$/.test(l));
    if (!problems.length && line && line.endsWith(" 0")) showError(line + ": nothing was " + (line.includes(": read ") ? "read" : "written"), origin);
    else if (line && line.endsWith(" 1")) showStatus(line.replace(/ 1$/, "").replace(": write ", ": saved ").replace(": read ", ": opened "));
  };
}

function save(path, origin) {
  const s = view.storages[path];
  if (!currentFile(s)) {
    const name = storageSection(path).querySelector(".save-name");
    showError("no current file yet: type a name and use Save as", name);
    name.focus();
    return;
  }
  send(`${path} writeagain`, null, origin, checkWritten(origin));
}

function saveAs(path, field, origin) {
  const name = field.value.trim();
  if (!name) return showError("type a file name to save as", field);
  const selector = /\.xml$/i.test(name) ? "writexml" : /\.json$/i.test(name) ? "writejson" : "write";
  send(`${path} ${selector} ${quoteSymbol(name)}`, null, origin, checkWritten(origin));
}

function openFile(path, list, origin) {
  const name = list.value;
  if (!name) return showError("choose a file to open", list);
  if (isUnsaved(view.storages[path]) && !confirm(`${path} has unsaved changes. Open ${name} anyway?`)) return;
  send(`${path} read ${quoteSymbol(name)}`, null, origin, checkWritten(origin));
}

// The preset files zev lists: every word of its answer that names one.
function listFiles(list) {
  if (list.dataset.listing) return;
  list.dataset.listing = "1";
  send(":files", "files", list, (answer, problems) => {
    delete list.dataset.listing;
    if (problems.length) return;
    const names = [...new Set(answer.split(/\s+/).filter((w) => /\.(json|xml)$/i.test(w)))];
    const was = list.value;
    list.replaceChildren(el("option", { value: "", text: names.length ? "(files)" : "(no preset files)" }),
                         ...names.map((n) => el("option", { value: n, text: n })));
    if (names.includes(was)) list.value = was;
  });
}

// Closing the page with unsaved changes asks first.
window.addEventListener("beforeunload", (e) => {
  if (!Object.values(view.storages).some(isUnsaved)) return;
  e.preventDefault();
  e.returnValue = "";
});
