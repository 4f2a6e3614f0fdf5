// The site's index in headless chromium, opened from disk: milliseconds to the first contentful
// paint (the first page of cards, from the HTML), to the script's being ready (the card data
// read, the controls shown), and from choosing another order or page to its cards drawn and the
// next frame; the median of fresh loads, and the sizes of index.html and the card data.
//   node bench/site_index_timing.mjs SITE [--runs N]
// Another script may import indexTiming(browser, site) instead.
import { statSync } from "node:fs";
import { join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { launchBrowser } from "../tests/web/harness.mjs";

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// One fresh load of SITE/index.html: { paint, ready, sort, page } in milliseconds.
export async function indexTiming(browser, site) {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  const page = await context.newPage();
  await page.addInitScript(() => {
    new MutationObserver((_, observer) => {
      if (document.getElementById("controls")?.hidden === false) {
        window.indexReady = performance.now();
        observer.disconnect();
      }
    }).observe(document, { subtree: true, attributes: true, childList: true });
  });
  try {
    await page.goto(pathToFileURL(resolve(site)).href + "/index.html");
    await page.waitForFunction(() => window.indexReady !== undefined);
    return await page.evaluate(async () => {
      const drawn = async (change) => {
        const start = performance.now();
        change();
        await new Promise((done) => requestAnimationFrame(() => setTimeout(done)));
        return performance.now() - start;
      };
      const sort = document.getElementById("sort");
      const next = document.querySelector('.pager [data-step="1"]');
      return {
        paint: performance.getEntriesByName("first-contentful-paint")[0]?.startTime ?? NaN,
        ready: window.indexReady,
        sort: await drawn(() => { sort.value = "title"; sort.dispatchEvent(new Event("change")); }),
        page: next.disabled ? NaN : await drawn(() => next.click()),
      };
    });
  } finally {
    await context.close();
  }
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const runsAt = args.indexOf("--runs");
  const runs = runsAt >= 0 ? Number(args[runsAt + 1]) : 7;
  const [site] = args.filter((_, k) => runsAt < 0 || (k !== runsAt && k !== runsAt + 1));
  if (!site) {
    console.error("usage: node bench/site_index_timing.mjs SITE [--runs N]");
    process.exit(2);
  }
  const browser = await launchBrowser();
  try {
    const timings = [];
    for (let i = 0; i < runs; ++i) timings.push(await indexTiming(browser, site));
    const of = (key) => median(timings.map((timing) => timing[key])).toFixed(0);
    const bytes = (name) => statSync(join(site, name)).size.toLocaleString("en-US");
    console.log(`index.html ${bytes("index.html")} bytes, assets/cards.js ${bytes("assets/cards.js")} bytes`);
    console.log(`median of ${runs}: first contentful paint ${of("paint")} ms, script ready ${of("ready")} ms, ` +
                `another order drawn ${of("sort")} ms, the next page ${of("page")} ms`);
  } finally {
    await browser.close();
  }
}
