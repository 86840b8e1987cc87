// The fixed part of the report's page: its style and its script. The page
// holds its data as one JSON document in a script element that is never
// run; the script reads it with JSON.parse and puts every text of it on the
// page as a text node, so nothing of the library is ever read as markup.
#include "karvex_lib/report_page.hpp"

namespace karvex::libtool {

// Ends with the body open, so that report_page can append the heading, the controls and the data.
// The content security policy blocks every outside load and admits only inline style and script,
// so a linked font, image or script file added later would not load. The height of a table cell is
// tied to the script: 23px plus the 1px top border makes the 24 of rowHeight, and nowrap keeps a
// row to one line. If a row grew taller, the spacer rows and the scroll position would no longer
// agree.
const char* const report_head = R"page(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>KarVex library report</title>
<style>
body { font: 14px/1.4 system-ui, sans-serif; margin: 1em 2em; color: #222; }
h1 { font-size: 1.4em; margin: 0 0 .2em; }
#summary { color: #555; margin: 0 0 1em; }
#controls { display: flex; gap: 1em; flex-wrap: wrap; align-items: center; margin-bottom: .6em; }
#controls label { display: flex; gap: .3em; align-items: center; }
#main { display: flex; gap: 1.5em; align-items: flex-start; }
#list { flex: 1 1 55%; height: 80vh; overflow: auto; border: 1px solid #ccc; }
table { border-collapse: collapse; width: 100%; }
th { position: sticky; top: 0; background: #eee; text-align: left; }
th button { font: inherit; font-weight: bold; border: 0; background: none; cursor: pointer; padding: .3em .4em; width: 100%; text-align: left; }
th button[data-order="ascending"]::after { content: " \25B2"; }
th button[data-order="descending"]::after { content: " \25BC"; }
td { padding: 0 .4em; height: 23px; border-top: 1px solid #eee; white-space: nowrap; overflow: hidden; max-width: 20em; text-overflow: ellipsis; }
tr.spacer td, tr.spacer { border: 0; padding: 0; }
tbody tr { cursor: pointer; }
tbody tr:hover { background: #f3f7ff; }
tbody tr.chosen { background: #dde8ff; }
#detail { flex: 1 1 45%; position: sticky; top: 0; }
#detail h2 { font-size: 1.2em; margin: 0 0 .4em; }
#detail dl { display: grid; grid-template-columns: max-content 1fr; gap: .2em 1em; margin: 0 0 .8em; }
#detail dt { color: #555; }
#detail dd { margin: 0; }
code, .mono { font-family: ui-monospace, monospace; white-space: pre-wrap; word-break: break-all; }
.codes td { border: 0; padding: 0 .5em 0 0; }
.finding.error { color: #a00; }
.finding.warning { color: #850; }
svg .axis { stroke: #444; stroke-width: 1; }
svg .curve { fill: none; stroke: #1f5fbf; stroke-width: 2; }
svg text { font-size: 11px; fill: #333; }
</style>
</head>
<body>
)page";

// Runs once the data element exists: rebuilds each equation by field name, then render filters,
// sorts, scrolls to the top and draws. Sort keys put class D first: D0012 is 12, L0012 is 100012.
// drawRows builds only a window: at scrollTop 2400 and height 480 it draws rows 80 to 139 of a
// longer list, under a 1920px spacer. Rows are replaced on scrolling, so the click handler sits on
// the table body and finds the equation by data-id, and the chosen one is marked again at each
// drawing. The "page" delimiter is needed because "(none)" contains the plain raw-string ending.
const char* const report_script = R"page(<script>
"use strict";
const data = JSON.parse(document.getElementById("report-data").textContent);
// Each equation comes as an array in the order of data.fields.
const equations = data.equations.map(values => {
  const eq = {};
  data.fields.forEach((f, i) => { eq[f] = values[i]; });
  eq.class = eq.id[0];
  eq.number = Number(eq.id.slice(1));
  eq.key = (eq.class === "D" ? 0 : 1) * 100000 + eq.number;
  return eq;
});
const byId = new Map(equations.map(eq => [eq.id, eq]));
const list = document.getElementById("list");
const rowHeight = 24;
let shown = [];
const body = document.querySelector("#equations tbody");
const count = document.getElementById("count");
const filterText = document.getElementById("filter");
const classChoice = document.getElementById("class-filter");
const unitChoice = document.getElementById("unit-filter");
const limitChoice = document.getElementById("limit-filter");
let order = { key: "id", ascending: true };
let chosen = null;

function text(tag, content, className) {
  const e = document.createElement(tag);
  if (content !== undefined && content !== null) e.textContent = String(content);
  if (className) e.className = className;
  return e;
}

// The value a column sorts by: numbers as numbers where the text is one.
function sortValue(eq, key) {
  switch (key) {
    case "id": return eq.key;
    case "class": return eq.class;
    case "number": return eq.number;
    case "name": return eq.name;
    case "unit": return eq.unit;
    case "minimum": return eq.minimum === null ? -Infinity : (isFinite(Number(eq.minimum)) ? Number(eq.minimum) : eq.minimum);
    case "maximum": return eq.maximum === null ? -Infinity : (isFinite(Number(eq.maximum)) ? Number(eq.maximum) : eq.maximum);
    case "symbols": return eq.symbols.length;
  }
  return 0;
}

function compare(a, b) {
  const x = sortValue(a, order.key), y = sortValue(b, order.key);
  let c;
  if (typeof x === "number" && typeof y === "number") c = x - y;
  else c = String(x) < String(y) ? -1 : String(x) > String(y) ? 1 : 0;
  if (c === 0) c = a.key - b.key;
  return order.ascending ? c : -c;
}

function matches(eq) {
  if (classChoice.value && eq.class !== classChoice.value) return false;
  if (unitChoice.value && eq.unit !== unitChoice.value) return false;
  const hasMin = eq.minimum !== null, hasMax = eq.maximum !== null;
  switch (limitChoice.value) {
    case "minimum": if (!hasMin) return false; break;
    case "maximum": if (!hasMax) return false; break;
    case "both": if (!hasMin || !hasMax) return false; break;
    case "none": if (hasMin || hasMax) return false; break;
  }
  const words = filterText.value.trim().toUpperCase().split(/\s+/).filter(w => w);
  for (const w of words) {
    if (!(eq.id.includes(w) || eq.name.toUpperCase().includes(w) || eq.symbols.some(s => s.includes(w)))) return false;
  }
  return true;
}

// The table holds the rows in view and a few around them; two spacer rows
// stand for the rest, so that a library of any size opens at once.
function drawRows() {
  const first = Math.max(0, Math.floor(list.scrollTop / rowHeight) - 20);
  const last = Math.min(shown.length, first + Math.ceil(list.clientHeight / rowHeight) + 40);
  const rows = document.createDocumentFragment();
  const spacer = height => {
    const tr = document.createElement("tr");
    tr.className = "spacer";
    const td = document.createElement("td");
    td.colSpan = 8;
    td.style.height = height + "px";
    tr.append(td);
    return tr;
  };
  if (first > 0) rows.append(spacer(first * rowHeight));
  for (let i = first; i < last; i++) {
    const eq = shown[i];
    const tr = document.createElement("tr");
    tr.dataset.id = eq.id;
    if (eq === chosen) tr.className = "chosen";
    tr.append(text("td", eq.id), text("td", eq.class), text("td", eq.number), text("td", eq.name),
              text("td", eq.unit), text("td", eq.minimum), text("td", eq.maximum),
              text("td", eq.symbols.join(" ")));
    rows.append(tr);
  }
  if (last < shown.length) rows.append(spacer((shown.length - last) * rowHeight));
  body.replaceChildren(rows);
}

function render() {
  shown = equations.filter(matches).sort(compare);
  list.scrollTop = 0;
  drawRows();
  count.textContent = shown.length + " of " + equations.length + " equations";
  for (const b of document.querySelectorAll("th button")) {
    if (b.dataset.key === order.key) b.dataset.order = order.ascending ? "ascending" : "descending";
    else delete b.dataset.order;
  }
}

// Ticks 1, 2 or 5 times a power of ten apart, covering lo..hi.
function ticks(lo, hi) {
  if (lo === hi) { lo -= 1; hi += 1; }
  const raw = (hi - lo) / 5, p = Math.pow(10, Math.floor(Math.log10(raw)));
  const step = [1, 2, 5, 10].map(m => m * p).find(s => s >= raw);
  const out = [];
  for (let t = Math.ceil(lo / step) * step; t <= hi + step * 1e-9; t += step) out.push(Number(t.toPrecision(12)));
  return out;
}

function chart(eq) {
  const ns = "http://www.w3.org/2000/svg";
  const W = 420, H = 260, L = 60, R = 10, T = 10, B = 40;
  const svg = document.createElementNS(ns, "svg");
  svg.setAttribute("width", W); svg.setAttribute("height", H); svg.setAttribute("id", "chart");
  svg.setAttribute("role", "img");
  const defined = eq.chart.points.filter(p => p[1] !== null);
  const xs = eq.chart.points.map(p => p[0]), ys = defined.map(p => p[1]);
  const x0 = Math.min(...xs), x1 = Math.max(...xs);
  let y0 = Math.min(...ys), y1 = Math.max(...ys);
  if (y0 === y1) { y0 -= 1; y1 += 1; }
  const sx = x => L + (x - x0) / (x1 - x0) * (W - L - R);
  const sy = y => H - B - (y - y0) / (y1 - y0) * (H - T - B);
  const el = (tag, attrs, content) => {
    const e = document.createElementNS(ns, tag);
    for (const k in attrs) e.setAttribute(k, attrs[k]);
    if (content !== undefined) e.textContent = content;
    svg.append(e);
    return e;
  };
  const title = document.createElementNS(ns, "title");
  title.textContent = eq.id + " over " + eq.chart.symbol + " from " + eq.minimum + " to " + eq.maximum;
  svg.append(title);
  el("line", { x1: L, y1: H - B, x2: W - R, y2: H - B, class: "axis" });
  el("line", { x1: L, y1: T, x2: L, y2: H - B, class: "axis" });
  for (const t of ticks(x0, x1)) if (t >= x0 && t <= x1) {
    el("line", { x1: sx(t), y1: H - B, x2: sx(t), y2: H - B + 4, class: "axis" });
    el("text", { x: sx(t), y: H - B + 16, "text-anchor": "middle" }, String(t));
  }
  for (const t of ticks(y0, y1)) if (t >= y0 && t <= y1) {
    el("line", { x1: L - 4, y1: sy(t), x2: L, y2: sy(t), class: "axis" });
    el("text", { x: L - 6, y: sy(t) + 4, "text-anchor": "end" }, String(t));
  }
  el("text", { x: (L + W - R) / 2, y: H - 6, "text-anchor": "middle" }, eq.chart.symbol);
  let path = "", pen = false;
  for (const p of eq.chart.points) {
    if (p[1] === null) { pen = false; continue; }
    path += (pen ? " L " : " M ") + sx(p[0]).toFixed(2) + " " + sy(p[1]).toFixed(2);
    pen = true;
  }
  el("path", { d: path.trim(), class: "curve" });
  return svg;
}

function show(eq) {
  chosen = eq;
  for (const tr of body.querySelectorAll("tr.chosen")) tr.className = "";
  const row = body.querySelector('tr[data-id="' + eq.id + '"]');
  if (row) row.className = "chosen";
  const d = document.getElementById("detail");
  d.hidden = false;
  d.replaceChildren(text("h2", eq.id + "  " + eq.name));
  const dl = document.createElement("dl");
  const item = (label, value, mono) => { dl.append(text("dt", label), text("dd", value, mono ? "mono" : "")); };
  item("unit", eq.unit);
  item("minimum", eq.minimum === null ? "none" : eq.minimum);
  item("maximum", eq.maximum === null ? "none" : eq.maximum);
  item("symbols", eq.symbols.length ? eq.symbols.join(", ") : "none", true);
  item("constants", eq.constants.length ? eq.constants.join(", ") : "none", true);
  item("infix", eq.infix === null ? "(none)" : eq.infix, true);
  item("exact", eq.exact === null ? "none: " + eq.exact_why : eq.exact, true);
  d.append(dl);
  const codes = text("table", null, "codes mono");
  eq.codes.forEach((c, i) => {
    const tr = document.createElement("tr");
    tr.append(text("td", i + 1), text("td", c), text("td", data.meanings[eq.meanings[i]]));
    codes.append(tr);
  });
  d.append(text("h3", "RPN codes"), codes);
  if (data.findings !== null) {
    const list = text("ul", null, "findings");
    for (const f of data.findings[eq.id] || [])
      list.append(text("li", data.source + ":" + f.line + ":" + f.column + ": " + f.severity + ": " + f.message +
                             (f.kind ? " [" + f.kind + "]" : ""), "finding " + f.severity));
    if (!list.childElementCount) list.append(text("li", "no findings"));
    d.append(text("h3", "Lint"), list);
  }
  if (eq.chart) d.append(text("h3", "Chart"), chart(eq));
}

for (const b of document.querySelectorAll("th button")) {
  b.addEventListener("click", () => {
    order = { key: b.dataset.key, ascending: order.key === b.dataset.key ? !order.ascending : true };
    render();
  });
}
for (const c of [filterText, classChoice, unitChoice, limitChoice]) c.addEventListener("input", render);
body.addEventListener("click", ev => {
  const tr = ev.target.closest("tr");
  if (tr && tr.dataset.id) show(byId.get(tr.dataset.id));
});
list.addEventListener("scroll", () => requestAnimationFrame(drawRows));
render();
document.body.dataset.ready = "yes";
</script>
</body>
</html>
)page";

}  // namespace karvex::libtool
