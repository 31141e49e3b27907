// Atoms in the script's text form, and numbers as people read them.
"use strict";

function quoteSymbol(text) {
  return '"' + String(text).replace(/[\\"]/g, (c) => "\\" + c) + '"';
}

// A float as a word that reads back as a float (a point or an exponent in it).
function floatWord(x) {
  const text = String(x);
  return /[.e]/.test(text) ? text : text + ".";
}

// An atom's full text as zev writes it: a float with a point even when whole ("880.0").
function atomText(value, type) {
  if (type !== "f" || typeof value !== "number") return value == null ? "" : String(value);
  return Number.isInteger(value) && Math.abs(value) < 1e16 ? value.toFixed(1) : String(value);
}

// The same with at most six significant digits, as the controls show it.
function atomShort(value, type) {
  if (type !== "f" || typeof value !== "number") return atomText(value, type);
  return atomText(Number(value.toPrecision(6)), type);
}

// The word for a number typed into a field of type (l or f), or null when the text is not
// a finite number: the field then keeps what the engine holds and says why.
function numberWord(text, type) {
  const t = String(text).trim();
  if (t === "" || !/^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(t)) return null;
  const x = Number(t);
  if (!Number.isFinite(x)) return null;
  return type === "l" ? String(Math.trunc(x)) : floatWord(x);
}

function atomWord(value, type) {
  if (type === "s") return quoteSymbol(value);
  if (type === "l") return String(Math.trunc(Number(value)));
  return floatWord(Number(value));
}
