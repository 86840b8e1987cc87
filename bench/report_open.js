// How fast karvex-lib's HTML report opens in headless Chromium: the time
// from the start of navigation to the page's table being built (the body's
// data-ready mark), the median of RUNS loads, each in a fresh page.
//
// Usage: node bench/report_open.js REPORT.html CHROMIUM PUPPETEER_DIR [RUNS]
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");

const [report, chromium, puppeteerDir, runsText] = process.argv.slice(2);
const puppeteer = require(path.resolve(puppeteerDir, "node_modules", "puppeteer-core"));
const runs = Number(runsText || 5);

(async () => {
  const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + fs.mkdtempSync(path.join(os.tmpdir(), "karvex-chromium-"))];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args });
  const times = [];
  for (let i = 0; i < runs; i++) {
    const page = await browser.newPage();
    await page.goto("file://" + path.resolve(report), { waitUntil: "load" });
    await page.waitForSelector("body[data-ready=yes]", { timeout: 60000 });
    // performance.now() counts from the start of the navigation.
    times.push(await page.evaluate(() => performance.now()));
    if (i === 0) console.log(await page.$eval("#count", c => c.textContent));
    await page.close();
  }
  await browser.close();
  times.sort((a, b) => a - b);
  console.log("opened in " + times.map(t => t.toFixed(0)).join(", ") + " ms; median " +
              times[Math.floor(times.length / 2)].toFixed(0) + " ms; " + fs.statSync(report).size + " bytes");
})();
