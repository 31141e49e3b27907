// The web view of a zev patcher. Everything it shows comes from the server's stream
// (link.js, model.js); everything it does is a script line sent to /script, so the page
// does exactly what a zev script would. Loaded last: it starts the parts.
"use strict";

window.addEventListener("DOMContentLoaded", () => {
  commandLine();
  shortcuts();
  const filter = document.getElementById("filter");
  filter.addEventListener("input", () => setFilter(filter.value));
  setLive(false);
  document.getElementById("link").textContent = "connecting…";
  connect();
});
