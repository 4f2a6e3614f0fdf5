// The interactive page's times in headless chromium, medians of repeated runs: from the start of
// loading to the first frame (the engine's first key wait), and from a key's keydown to the
// engine's next wait, for PgDn and Down. For the manual and a 60 KB document, each as a page of
// its own and as a site's page that loads the site's shared engine from disk.
//   SELFVIEW=build/selfview SELFVIEW_DOCS=build/docs node bench/page_timing.mjs
import { mkdirSync, statSync, symlinkSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { launchBrowser, makeImage, makePage, openPage, scratchFolder, selfview, untilKeyWaits, docsFolder }
  from "../tests/web/harness.mjs";

const kLoads = 15;
const kKeys = 40;
const folder = scratchFolder();

function sixtyKilobyteText() {
  const lines = [];
  for (let size = 0, i = 0; size < 59 * 1024; ++i) {
    const line = `~0${(i % 7) + 1}line ${i}: the quick brown fox jumps over the lazy dog~07`;
    lines.push(line);
    size += line.length + 4;
  }
  return lines.join("\r\n") + "\r\n";
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// A page of a site, which loads the site's files and nothing else.
async function openSitePage(browser, pagePath) {
  const context = await browser.newContext({ viewport: { width: 800, height: 500 } });
  const page = await context.newPage();
  const site = pathToFileURL(join(pagePath, "../..")).href + "/";
  await context.route("**/*", (route) => (route.request().url().startsWith(site) ? route.continue() : route.abort()));
  await page.goto(pathToFileURL(pagePath).href);
  return { context, page };
}

// The page of `image` in a site of its own.
function makeSitePage(image, name) {
  const input = join(folder, name + "-in");
  mkdirSync(input);
  symlinkSync(image, join(input, "DOCUMENT.EXE"));
  selfview(["site", input, "-o", join(folder, name + "-site")]);
  return join(folder, name + "-site", "d", "document.html");
}

async function firstFrameMs(browser, pagePath, open) {
  const { context, page } = await open(browser, pagePath);
  await untilKeyWaits(page, 1);
  const ms = await page.evaluate(() => performance.getEntriesByName("selfview-key-wait")[0].startTime);
  await context.close();
  return ms;
}

// From each keydown to the wait that follows it.
async function keyMs(browser, pagePath, key, open) {
  const { context, page } = await open(browser, pagePath);
  await untilKeyWaits(page, 1);
  await page.evaluate(() => {
    window.keydowns = [];
    document.addEventListener("keydown", (event) => window.keydowns.push(event.timeStamp), true);
  });
  for (let i = 0; i < kKeys; ++i) {
    await page.keyboard.press(key);
    await untilKeyWaits(page, i + 2);
    // PgDn from the last page goes nowhere; start again from the top now and then.
    if (key === "PageDown" && i % 5 === 4) {
      await page.keyboard.press("Home");
      await untilKeyWaits(page, i + 3);
      ++i;
    }
  }
  const times = await page.evaluate(() => {
    const waits = performance.getEntriesByName("selfview-key-wait").map((mark) => mark.startTime);
    return window.keydowns.map((down) => waits.find((wait) => wait >= down) - down);
  });
  await context.close();
  return median(times);
}

const documents = {
  manual: join(docsFolder, "MANUAL.EXE"),
  "60 KB document": makeImage(folder, "SIXTY", sixtyKilobyteText()),
};
const browser = await launchBrowser();
try {
  console.log("document          form   image B   page B  first frame ms  PgDn ms  Down ms  (medians)");
  for (const [name, image] of Object.entries(documents)) {
    const forms = [["own", makePage(folder, image), openPage],
                   ["site", makeSitePage(image, name.replace(/\W/g, "")), openSitePage]];
    for (const [form, pagePath, open] of forms) {
      const loads = [];
      for (let i = 0; i < kLoads; ++i) loads.push(await firstFrameMs(browser, pagePath, open));
      const pageDown = await keyMs(browser, pagePath, "PageDown", open);
      const down = await keyMs(browser, pagePath, "ArrowDown", open);
      console.log(`${name.padEnd(16)} ${form.padEnd(5)} ${String(statSync(image).size).padStart(8)}` +
                  ` ${String(statSync(pagePath).size).padStart(8)} ${median(loads).toFixed(1).padStart(15)}` +
                  ` ${pageDown.toFixed(2).padStart(8)} ${down.toFixed(2).padStart(8)}`);
    }
  }
} finally {
  await browser.close();
}
