// Keyboard shortcuts, as the help lists them: 1-9 recall slots 1-9 while no field has the
// focus, Ctrl+S saves, Ctrl+Z and Ctrl+Shift+Z undo and redo. They act on the storage object
// whose panel holds the focus, else on the first.
"use strict";

function shortcutStorage() {
  const section = document.activeElement && document.activeElement.closest && document.activeElement.closest(".storage");
  if (section) return section.dataset.path;
  return Object.keys(view.storages)[0] || null;
}

function typingInField(target) {
  if (!target || !target.tagName) return false;
  if (target.isContentEditable) return true;
  if (target.tagName === "TEXTAREA" || target.tagName === "SELECT") return true;
  return target.tagName === "INPUT" && !["checkbox", "radio", "button", "range"].includes(target.type);
}

function shortcuts() {
  document.addEventListener("keydown", (e) => {
    const ctrl = e.ctrlKey || e.metaKey;
    const key = e.key.toLowerCase();
    // Ctrl+S is the page's save, never the browser's, also while the link is down.
    if (ctrl && key === "s") e.preventDefault();
    const path = shortcutStorage();
    if (!path || !view.live) return;
    if (ctrl && key === "s") {
      save(path, storageSection(path).querySelector(".save"));
    } else if (ctrl && key === "z") {
      if (typingInField(e.target)) return;
      e.preventDefault();
      send(`${e.shiftKey ? ":redo" : ":undo"} ${path}`, null, storageSection(path).querySelector(".where"));
    } else if (!ctrl && !e.altKey && /^[1-9]$/.test(e.key) && !typingInField(e.target) && e.target.tagName !== "CANVAS") {
      e.preventDefault();
      send(`${path} recall ${e.key}`, null, storageSection(path).querySelector(".where"));
    }
  });
}
