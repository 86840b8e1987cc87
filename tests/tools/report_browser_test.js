// karvex-lib report --html in a real browser: Debian's Chromium, headless,
// driven by puppeteer-core. A small library with a chart, a lint finding and
// names that look like markup is compiled, its report loaded from a file;
// the test checks the rows, sorts and filters through the page's own
// controls, opens one equation and checks its chart and its findings, and
// keeps a screenshot. The page may load nothing but itself.
//
// Usage: node report_browser_test.js KARVEX KARVEX_LIB CHROMIUM PUPPETEER_DIR OUT_DIR
"use strict";
const { execFileSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

const [karvex, karvexLib, chromium, puppeteerDir, outDir] = process.argv.slice(2);
const puppeteer = require(path.resolve(puppeteerDir, "node_modules", "puppeteer-core"));

const source = [
  "D1000D PUMP HEAD FROM PRESSURE  I-P MIN=10 MAX=5000",
  "D1000E PRES*2.31/SPGR",
  "D1001D <b>TANK</b> & \"AREA\"     METRIC MIN=1 MAX=10",
  "D1001E 0.7854*DIA**2",
  "D1002D PUMP POWER               METRIC MAX=2000",
  "D1002E FLOWRATE*HEAD*DENSE/(367*0.75)",
  "D1003D </script><i>X            I-P",
  "D1003E AREA*HGT",
  "L1000D LINE SIZE                I-P",
  "L1000E SQRT(FLOWRATE)",
].join("\n") + "\n";

let failures = 0;
function check(ok, what) {
  if (ok) {
    console.log("ok   " + what);
  } else {
    console.log("FAIL " + what);
    failures++;
  }
}

async function main() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "karvex-report-"));
  fs.writeFileSync(path.join(work, "KARVEXQN.DAT"), source);
  execFileSync(karvex, [path.join(work, "KARVEXQN.DAT"), "a.rpn", "a.ctx"]);
  const page_path = path.join(work, "report.html");
  execFileSync(karvexLib, ["--library", path.join(work, "KARVEXQN.RPN"), "report", "--html", page_path,
                           "--source", path.join(work, "KARVEXQN.DAT")]);

  const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + fs.mkdtempSync(path.join(os.tmpdir(), "karvex-chromium-"))];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, defaultViewport: { width: 1400, height: 900 } });
  try {
    const page = await browser.newPage();
    const requests = [];
    const errors = [];
    page.on("request", r => requests.push(r.url()));
    page.on("pageerror", e => errors.push(String(e)));
    await page.goto("file://" + page_path, { waitUntil: "load" });
    await page.waitForSelector("body[data-ready=yes]", { timeout: 10000 });
    check(errors.length === 0, "the script runs without an error " + errors.join("; "));
    check(requests.length === 1 && requests[0].startsWith("file://"), "the page loads nothing but itself: " + requests.join(" "));
    check(await page.evaluate(() => document.documentElement.lang === "en" && document.body.innerText.startsWith("KarVex library ")),
          "a page in English that begins with its heading");
    // The page's parts in order, nothing between them, and each control with
    // its label and its choices.
    const parts = await page.evaluate(() => [...document.body.childNodes]
      .filter(n => n.nodeType !== Node.TEXT_NODE || n.textContent.trim() !== "")
      .map(n => n.nodeType === Node.TEXT_NODE ? "text " + JSON.stringify(n.textContent) : n.tagName + "#" + n.id).join(" "));
    check(parts === "H1# P#summary DIV#controls DIV#main SCRIPT#report-data SCRIPT#", "the page's parts: " + parts);
    const controls = await page.$eval("#controls", c => [...c.children].map(e =>
      e.tagName + " " + e.firstChild.textContent.trim() + ": " +
      [...e.querySelectorAll("input, select, option")].map(o => o.tagName === "OPTION" ? o.value + "=" + o.textContent : o.id).join(", ")).join(" | "));
    check(controls === "LABEL Filter: filter | LABEL Class: class-filter, =all, D=D, L=L | " +
          "LABEL Unit system: unit-filter, =all, METRIC=METRIC, I-P=I-P | LABEL Limits: limit-filter, =any, " +
          "minimum=with a minimum, maximum=with a maximum, both=with both, none=with none | SPAN 5 of 5 equations: ",
          "the controls, their labels and their choices: " + controls);
    // Every rule and declaration of the style sheet as written is one the
    // browser keeps (a shorthand by its longhands): none is dropped as invalid.
    const dropped = await page.evaluate(() => {
      const blocks = [...document.querySelector("style").textContent.matchAll(/([^{}]+)\{([^}]*)\}/g)];
      const rules = document.styleSheets[0].cssRules;
      if (rules.length !== blocks.length) return ["rules: " + blocks.length + " written, " + rules.length + " kept"];
      return blocks.flatMap((b, k) => b[2].split(";").map(d => d.split(":")[0].trim()).filter(p => p)
        .filter(p => rules[k].style.getPropertyValue(p) === "" && ![...rules[k].style].some(q => q.startsWith(p + "-")))
        .map(p => b[1].trim() + " " + p));
    });
    check(dropped.length === 0, "the style sheet is kept whole: " + dropped.join(", "));

    const ids = () => page.$$eval("#equations tbody tr[data-id]", rows => rows.map(r => r.cells[0].textContent));
    const names = () => page.$$eval("#equations tbody tr[data-id]", rows => rows.map(r => r.cells[3].textContent));
    check(JSON.stringify(await ids()) === JSON.stringify(["D1000", "D1001", "D1002", "D1003", "L1000"]),
          "every equation is a row, in library order");
    check((await page.$$("#equations b, #equations i, body i, body b")).length === 0 &&
          (await names()).includes("<b>TANK</b> & \"AREA\"") && (await names()).includes("</script><i>X"),
          "names that look like markup are shown as text");
    check((await page.$eval("#count", e => e.textContent)) === "5 of 5 equations", "the count of rows shown");

    // Sorting through the column headers.
    await page.click('th button[data-key="name"]');
    let sorted = await names();
    check(sorted[0] === "</script><i>X" && sorted[4] === "PUMP POWER", "sorted by name: " + sorted.join(" | "));
    await page.click('th button[data-key="name"]');
    sorted = await names();
    check(sorted[0] === "PUMP POWER" && sorted[4] === "</script><i>X", "sorted by name, descending");
    await page.click('th button[data-key="minimum"]');
    check((await ids()).join(" ") === "D1002 D1003 L1000 D1001 D1000", "sorted by minimum, none first: " + (await ids()).join(" "));
    await page.click('th button[data-key="maximum"]');
    check((await ids()).slice(-2).join(" ") === "D1002 D1000", "sorted by maximum as numbers: " + (await ids()).join(" "));
    await page.click('th button[data-key="id"]');

    // Filtering through the controls.
    await page.select("#class-filter", "L");
    check(JSON.stringify(await ids()) === '["L1000"]', "filtered by class");
    await page.select("#class-filter", "");
    await page.select("#unit-filter", "METRIC");
    check(JSON.stringify(await ids()) === '["D1001","D1002"]', "filtered by unit system");
    await page.select("#unit-filter", "");
    await page.select("#limit-filter", "both");
    check(JSON.stringify(await ids()) === '["D1000","D1001"]', "filtered by limits");
    await page.select("#limit-filter", "");
    await page.type("#filter", "flowrate");
    check(JSON.stringify(await ids()) === '["D1002","L1000"]', "filtered by a symbol");
    check((await page.$eval("#count", e => e.textContent)) === "2 of 5 equations", "the count follows the filter");
    await page.click("#filter", { clickCount: 3 });
    await page.keyboard.press("Backspace");
    check((await ids()).length === 5, "the filter cleared");
    check(await page.$eval("#list", l => l.childNodes.length === 1 && l.firstChild.id === "equations") &&
          await page.$eval("#detail", d => d.parentElement.id === "main" && d.previousElementSibling.id === "list"),
          "the list holds the table alone, and the detail is beside it");

    // One equation opened: its texts, its codes and its chart.
    await page.click('#equations tbody tr[data-id="D1001"]');
    const detail = await page.$eval("#detail", d => d.textContent);
    check(detail.includes("0.7854 * (DIA ** 2)") && detail.includes("0.7854*DIA**2"), "the infix and the exact text");
    check(detail.includes("decimal constant 0.7854") && detail.includes("power"), "the codes with their meaning");
    const curve = await page.$eval("#chart path.curve", p => p.getAttribute("d"));
    const vertices = curve.split(/[ML]/).filter(s => s.trim()).map(s => s.trim().split(" ").map(Number));
    check(vertices.length === 101, "the chart has a point for each of 101 values: " + vertices.length);
    // y = 0.7854 x^2 rises over MIN..MAX: the curve goes up the page.
    check(vertices.every((v, i) => i === 0 || v[1] < vertices[i - 1][1]), "the chart rises as the equation does");
    // DIA over 1..10 against 0.79..78.5 on a plot of 60..410 by 220..10.
    check(curve.startsWith("M 60.00 220.00 L ") && curve.endsWith(" L 410.00 10.00"),
          "the curve runs from the plot's lower left corner to its upper right one: " + curve.slice(0, 40) + " ... " + curve.slice(-40));
    const labels = await page.$$eval("#chart text", t => t.map(e => e.textContent));
    check(labels.join(" ") === "2 4 6 8 10 20 40 60 DIA", "the axes' ticks at round values, and the symbol: " + labels.join(" "));
    fs.mkdirSync(outDir, { recursive: true });
    await page.screenshot({ path: path.join(outDir, "report.png"), fullPage: true });
    await page.click('#equations tbody tr[data-id="D1002"]');
    const findings = await page.$$eval("#detail .finding", l => l.map(e => e.textContent));
    check(findings.some(f => f.includes("DENSE") && f.includes(":6:") && f.includes("unknown-symbol")),
          "the lint's finding on the source line: " + findings.join(" | "));
    check((await page.$("#detail #chart")) === null, "no chart for an equation of three symbols");

    // A library of 600 equations: the table holds the rows in view, and
    // scrolling brings the others.
    const many = [];
    for (let n = 1000; n < 1600; n++) many.push(`D${n}D EQUATION ${n}`.padEnd(32) + "I-P", `D${n}E A*B+${n}`);
    const big = fs.mkdtempSync(path.join(os.tmpdir(), "karvex-report-"));
    fs.writeFileSync(path.join(big, "KARVEXQN.DAT"), many.join("\n") + "\n");
    execFileSync(karvex, [path.join(big, "KARVEXQN.DAT"), "a.rpn", "a.ctx"]);
    execFileSync(karvexLib, ["--library", path.join(big, "KARVEXQN.RPN"), "report", "--html", path.join(big, "r.html")]);
    await page.goto("file://" + path.join(big, "r.html"), { waitUntil: "load" });
    await page.waitForSelector("body[data-ready=yes]", { timeout: 10000 });
    check((await page.$eval("#count", e => e.textContent)) === "600 of 600 equations", "600 equations counted");
    let drawn = await ids();
    check(drawn.length < 200 && drawn[0] === "D1000", "only the rows in view are drawn: " + drawn.length);
    await page.$eval("#list", l => { l.scrollTop = l.scrollHeight; l.dispatchEvent(new Event("scroll")); });
    await page.waitForFunction(() => [...document.querySelectorAll("#equations tbody tr[data-id]")].some(r => r.dataset.id === "D1599"));
    drawn = await ids();
    check(drawn[drawn.length - 1] === "D1599", "scrolled to the end, the last equation: " + drawn[drawn.length - 1]);
    check((await page.$eval("#equations", t => t.getBoundingClientRect().height)) >= 600 * 24,
          "the table is as tall as all its rows");
  } finally {
    await browser.close();
  }
  console.log(failures === 0 ? "all browser checks passed" : failures + " browser checks FAILED");
  process.exit(failures === 0 ? 0 : 1);
}

main().catch(e => {
  console.log("FAIL " + e.stack);
  process.exit(1);
});
