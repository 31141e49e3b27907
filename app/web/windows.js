// The client and storage windows, drawn from the host's data view and edited as :edit.
"use strict";

function windowButtons(path, s) {
  const toggle = (open, openMsg, closeMsg, label, cls) =>
    el("button", { class: cls + (open ? " open" : ""), text: (open ? "close " : "open ") + label,
                   onclick: () => send(`${path} ${open ? closeMsg : openMsg}`) });
  return [toggle(!!s.clients, "clientwindow", "client_close", "client window", "client-window"),
          toggle(!!s.storage, "storagewindow", "storage_close", "storage window", "storage-window")];
}

function rowName(table, row) {
  const i = table.columns.findIndex((c) => c.name === "name");
  return i >= 0 ? row[i].text : null;
}

function editCell(kind, path, row, column, words) {
  send(`:edit ${kind} ${path} ${quoteSymbol(row)} ${quoteSymbol(column)}${words ? " " + words : ""}`);
}

function windowCell(kind, path, table, row, ci) {
  const cell = row[ci];
  const column = table.columns[ci].name;
  const name = rowName(table, row);
  const td = el("td", { class: "cell" + (cell.marked ? " marked" : ""), "data-column": column, "data-indent": cell.indent });
  td.style.background = cell.color;
  td.style.paddingLeft = (0.4 + cell.indent * 1.2) + "em";
  if (cell.component === "checkbox") {
    const box = el("input", { type: "checkbox", onchange: () => editCell(kind, path, name, column, box.checked ? "1" : "0") });
    box.checked = !!cell.checked;
    td.append(box);
  } else if (cell.component === "menu") {
    const sel = el("select", { onchange: () => editCell(kind, path, name, column, quoteSymbol(sel.value)) });
    (cell.menu || []).forEach((entry) => sel.append(el("option", { value: entry, text: entry })));
    sel.value = cell.text;
    td.append(sel);
  } else if (cell.component === "text") {
    const input = el("input", { type: "text", value: cell.text, onchange: () => editCell(kind, path, name, column, input.value) });
    td.append(input);
  } else {
    td.textContent = cell.text;
  }
  return td;
}

function windowTable(path, kind, table) {
  const head = el("tr");
  table.columns.forEach((c) => {
    const th = el("th", { text: c.label, "data-column": c.name });
    if (c.tint > 0) th.append(el("span", { class: "tint", text: " " + Math.round(c.tint * 100) + "%" }));
    head.append(th);
  });
  const body = el("tbody");
  table.rows.forEach((row) => {
    const tr = el("tr", { "data-row": rowName(table, row) });
    row.forEach((_, ci) => tr.append(windowCell(kind, path, table, row, ci)));
    body.append(tr);
  });
  return el("div", { class: "window " + kind, "data-kind": kind },
    el("div", { class: "window-title", text: table.title }), el("table", {}, el("thead", {}, head), body));
}
