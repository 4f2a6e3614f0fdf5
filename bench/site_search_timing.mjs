// The site's search in headless chromium, opened from disk: milliseconds from a query typed into
// the index's search field to its first result shown with its line, the median of fresh loads
// (each with an empty cache, so the documents table, the shards and a lines file all load), and
// what the query read. The query comes before the documents table is in, so the search starts
// at once: the pause it makes for the next key while a word of two or three letters is typed
// comes only after.
//   node bench/site_search_timing.mjs SITE QUERY [--runs N]
// Another script may import firstResultTiming(browser, site, query) instead.
import { statSync } from "node:fs";
import { resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { launchBrowser } from "../tests/web/harness.mjs";

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// One fresh load of SITE/index.html and one query: { ms, status, scripts, bytes }.
export async function firstResultTiming(browser, site, query) {
  const siteUrl = pathToFileURL(resolve(site)).href + "/";
  const context = await browser.newContext({ viewport: { width: 1000, height: 700 } });
  const page = await context.newPage();
  const read = [];
  page.on("request", (request) => {
    if (request.resourceType() === "script") read.push(new URL(request.url()));
  });
  try {
    await page.goto(siteUrl + "index.html");
    await page.waitForFunction(() => !document.getElementById("search")?.hidden);
    read.length = 0;
    // The whole query at once, as a paste or the last key of it gives it.
    await page.evaluate((text) => {
      const field = document.getElementById("search-field");
      field.focus();
      field.value = text;
      window.searchTyped = performance.now();
      field.dispatchEvent(new Event("input"));
    }, query);
    await page.waitForFunction(() =>
      performance.getEntriesByName("selfview-search-result").length > 0 ||
      /No line|cannot/.test(document.getElementById("search-status").textContent));
    const { ms, status } = await page.evaluate(() => ({
      ms: (performance.getEntriesByName("selfview-search-result")[0]?.startTime ?? NaN) - window.searchTyped,
      status: document.getElementById("search-status").textContent,
    }));
    const bytes = read.reduce((sum, url) => sum + statSync(fileURLToPath(url)).size, 0);
    return { ms, status, scripts: read.length, bytes };
  } finally {
    await context.close();
  }
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [site, query] = process.argv.slice(2).filter((argument, k, all) => argument !== "--runs" && all[k - 1] !== "--runs");
  const runsAt = process.argv.indexOf("--runs");
  const runs = runsAt > 0 ? Number(process.argv[runsAt + 1]) : 7;
  if (!site || !query) {
    console.error("usage: node bench/site_search_timing.mjs SITE QUERY [--runs N]");
    process.exit(2);
  }
  const browser = await launchBrowser();
  try {
    const timings = [];
    for (let i = 0; i < runs; ++i) timings.push(await firstResultTiming(browser, site, query));
    const times = timings.map((timing) => timing.ms);
    const last = timings[timings.length - 1];
    console.log(`query "${query}": first result ${median(times).toFixed(1)} ms (median of ${runs}; ` +
                `${Math.min(...times).toFixed(1)} to ${Math.max(...times).toFixed(1)}), ` +
                `${last.scripts} scripts read, ${(last.bytes / 1024).toFixed(0)} KiB; ${last.status}`);
  } finally {
    await browser.close();
  }
}
