// The interactive page in a real browser: what it does beyond the cells that the differential
// test compares: title, requests, downloads and printing, Esc and the restart, blink and idle,
// its policy, the page before and without its script, screen readers, and its size.
import assert from "node:assert/strict";
import { readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { pathToFileURL } from "node:url";
import { docsFolder, launchBrowser, makeImage, makePage, openPage, pressKey, readScreen, scratchFolder,
         selfview, shotScreen, untilKeyWaits } from "./harness.mjs";

const folder = scratchFolder();
const demo = join(docsFolder, "DEMO.EXE");
const demoPage = makePage(folder, demo);
const blinking = makeImage(folder, "BLINK", "~07plain ~8Eblinking yellow~07 and ~C1blinking blue on red~07\r\n",
                           ["--title", "BLINK & <TEST>"]);
const blinkingPage = makePage(folder, blinking);

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

async function withPage(pagePath, body, contextOptions = {}) {
  const opened = await openPage(browser, pagePath, contextOptions);
  try {
    await untilKeyWaits(opened.page, 1);
    await body(opened);
    assert.deepEqual(opened.errors, [], "no script errors");
    assert.deepEqual(opened.requests, [], "no request leaves the page");
  } finally {
    await opened.context.close();
  }
}

async function typeKeys(page, keys) {
  for (const key of keys) await pressKey(page, key);
}

test("the title is the document's title phrase", async () => {
  await withPage(blinkingPage, async ({ page }) => {
    assert.equal(await page.title(), "BLINK & <TEST>");
  });
  await withPage(demoPage, async ({ page }) => {
    assert.equal(await page.title(), "SELFVIEW DOCUMENT");
  });
});

test("T with a name downloads exactly the stored bytes under that name", async () => {
  const stored = selfview(["text", demo]);
  await withPage(demoPage, async ({ page }) => {
    await typeKeys(page, ["t", ..."notes.txt"]);
    const [download] = await Promise.all([page.waitForEvent("download"), pressKey(page, "Enter")]);
    assert.equal(download.suggestedFilename(), "notes.txt");
    assert.deepEqual(readFileSync(await download.path()), stored);
  });
});

test("LPT1, LPT2 and PRN open the print dialog with the plain text; NUL writes nothing", async () => {
  const plain = selfview(["text", demo, "--format", "plain"]).toString("utf8");
  await withPage(demoPage, async ({ page }) => {
    // Headless chromium has no dialog to show; the page's call of it is what is seen.
    await page.evaluate(() => {
      window.printed = [];
      window.print = () => window.printed.push(document.getElementById("printout").textContent);
    });
    let downloads = 0;
    page.on("download", () => ++downloads);
    for (const name of ["LPT1", "lpt2:", "PRN", "NUL"]) await typeKeys(page, ["t", ...name, "Enter"]);
    assert.deepEqual(await page.evaluate(() => window.printed), [plain, plain, plain]);
    assert.equal(downloads, 0);
  });
});

test("Esc leaves the last screen with a notice; a key or a click reads again from the same line", async () => {
  const paged = await shotScreen(demo, "PgDn PgDn", folder);
  await withPage(demoPage, async ({ page }) => {
    await typeKeys(page, ["PageDown", "PageDown"]);
    for (const restart of [() => page.keyboard.press("a"), () => page.mouse.click(100, 100)]) {
      await typeKeys(page, ["Escape"]);
      assert.deepEqual((await readScreen(page)).rows, paged.rows, "the last screen stays");
      assert.equal(await page.textContent("#notice"), "The viewer has ended. Press a key or tap to read again.");
      const waits = Number(await page.evaluate(() => document.getElementById("screen").dataset.waits));
      await restart();
      await untilKeyWaits(page, waits + 1);
      const shown = await readScreen(page);
      assert.deepEqual(shown.rows, paged.rows, "the same line at the top again");
      assert.deepEqual(shown.cursor, paged.cursor);
      assert.equal(await page.textContent("#notice"), "");
    }
  });
});

test("h and ? show the help of this document's keys and the page's; any key puts the screen back", async () => {
  const paged = await shotScreen(demo, "PgDn", folder);
  await withPage(demoPage, async ({ page }) => {
    await typeKeys(page, ["PageDown"]);
    for (const key of ["h", "?"]) {
      await typeKeys(page, [key]);
      const help = (await readScreen(page)).rows.map((row) => row.map(([glyph]) => glyph).join(""));
      assert.match(help[2], /This document's keys/);
      assert.match(help.join("\n"), /Alt\+1\.\.Alt\+0 as F1\.\.F10/);
      // A page has no shell to stop in, and q and Ctrl-C are the PC's there.
      assert.doesNotMatch(help.join("\n"), /Ctrl-Z|Ctrl-C/);
      await typeKeys(page, ["x"]);
      const shown = await readScreen(page);
      assert.deepEqual(shown.rows, paged.rows, "the screen as it was");
      assert.deepEqual(shown.cursor, paged.cursor);
    }
  });
});

// Whether each of the page's layers is shown, and its opacity, sampled `times` times over a second.
async function layerSamples(page, times) {
  const samples = [];
  for (let i = 0; i < times; ++i) {
    samples.push(await page.evaluate(() => ["blink-layer", "cursor-layer"].map((id) => {
      const layer = document.getElementById(id);
      return layer.hidden ? "hidden" : getComputedStyle(layer).opacity;
    }).join()));
    await page.waitForTimeout(1000 / times);
  }
  return samples;
}

test("blink and the cursor are layers of their own that blink by opacity alone", async () => {
  await withPage(blinkingPage, async ({ page }) => {
    // The blink layer holds the blinking text and nothing else.
    const dots = await page.evaluate(() => {
      const layer = document.getElementById("blink-layer");
      const data = layer.getContext("2d").getImageData(0, 0, layer.width, layer.height).data;
      const colours = new Set();
      for (let at = 0; at < data.length; at += 4) if (data[at + 3] !== 0) colours.add(data.slice(at, at + 3).join());
      return [...colours].sort();
    });
    assert.deepEqual(dots, ["0,0,170", "255,255,85"], "yellow and blue text, nothing else");
    const phases = new Set((await layerSamples(page, 12)).map((sample) => sample.split(",")[0]));
    assert.deepEqual([...phases].sort(), ["0", "1"]);
  });
  await withPage(blinkingPage, async ({ page }) => {
    assert.deepEqual(new Set(await layerSamples(page, 5)), new Set(["1,1"]), "still under reduced motion");
  }, { reducedMotion: "reduce" });
  await withPage(demoPage, async ({ page }) => {
    await typeKeys(page, ["End"]);
    assert.equal((await layerSamples(page, 1))[0].split(",")[0], "hidden", "no layer where nothing blinks");
  });
});

test("idle with nothing blinking, the page recalculates no style", async () => {
  const still = makeImage(folder, "STILL", "~1Fnothing here blinks\r\n");
  await withPage(makePage(folder, still), async ({ page, context }) => {
    const session = await context.newCDPSession(page);
    await session.send("Performance.enable");
    const recalcs = async () => (await session.send("Performance.getMetrics")).metrics
      .find((metric) => metric.name === "RecalcStyleCount").value;
    await page.waitForTimeout(300);
    const before = await recalcs();
    await page.waitForTimeout(2000);
    assert.equal(await recalcs() - before, 0);
  });
});
test("the DEMO page is at most 200 KB and its static page at most 40 KB", () => {
  assert.ok(statSync(demoPage).size <= 200 * 1024, `the page takes ${statSync(demoPage).size} bytes`);
  const staticPage = makePage(folder, demo, ["--static"]);
  assert.ok(statSync(staticPage).size <= 40 * 1024, `the static page takes ${statSync(staticPage).size} bytes`);
});

test("the policy lets the page's own script, style and WebAssembly run, and nothing else", async () => {
  const html = readFileSync(demoPage, "utf8");
  const policy = html.match(/<meta http-equiv="Content-Security-Policy" content="([^"]*)">/)[1];
  assert.match(policy, /^default-src 'none';/);
  assert.doesNotMatch(policy, /unsafe-inline|'unsafe-eval'|https?:|data:|\*/);
  await withPage(demoPage, async ({ page }) => {
    const violations = await page.evaluate(async () => {
      const seen = [];
      document.addEventListener("securitypolicyviolation", (event) => seen.push(event.violatedDirective));
      const script = document.createElement("script");
      script.textContent = "window.injected = true;";
      document.body.append(script);
      const style = document.createElement("style");
      style.textContent = "body { color: red; }";
      document.head.append(style);
      await new Promise((resolve) => setTimeout(resolve, 50));
      return { seen, injected: window.injected === true };
    });
    assert.equal(violations.injected, false, "a script of another's does not run");
    assert.deepEqual(violations.seen.sort(), ["script-src-elem", "style-src-elem"]);
    // And the viewer works under it.
    await pressKey(page, "PageDown");
    assert.deepEqual((await readScreen(page)).rows, (await shotScreen(demo, "PgDn", folder)).rows);
  });
});

test("before and without its script the page shows the first screen, and says why it cannot go on", async () => {
  const first = await shotScreen(demo, "", folder);
  const plain = selfview(["text", demo, "--format", "plain"]).toString("utf8");
  const { context, page, requests } = await openPage(browser, demoPage, { javaScriptEnabled: false });
  try {
    assert.deepEqual((await readScreen(page)).rows, first.rows);
    assert.deepEqual((await readScreen(page)).cursor, first.cursor);
    assert.match(await page.textContent("noscript"), /needs scripts/);
    assert.equal(await page.locator("noscript p").isVisible(), true);
    assert.equal((await page.locator("noscript pre").textContent()).trim(), plain.trim());
    assert.deepEqual(requests, []);
  } finally {
    await context.close();
  }
});

test("an engine that cannot start says so in one line", async () => {
  const broken = await browser.newContext();
  try {
    // A browser without DecompressionStream, as old ones are.
    await broken.addInitScript(() => { delete window.DecompressionStream; });
    const tab = await broken.newPage();
    await tab.goto(pathToFileURL(demoPage).href);
    await tab.waitForFunction(() => document.getElementById("notice").textContent !== "");
    assert.match(await tab.textContent("#notice"), /^The viewer could not start: .*DecompressionStream/);
    assert.deepEqual((await readScreen(tab)).rows, (await shotScreen(demo, "", folder)).rows, "the first screen stays");
  } finally {
    await broken.close();
  }
});

test("a screen reader finds a labelled region of rows, and hears a failed find and the status", async () => {
  await withPage(demoPage, async ({ page }) => {
    const region = page.getByRole("region", { name: "SELFVIEW DOCUMENT" });
    assert.match(await region.innerText(), /THE MARKUP ON SHOW/);
    await typeKeys(page, ["f"]);
    assert.equal((await page.textContent("#live")).trim(), "Enter string:");
    await typeKeys(page, [..."zqzq", "Enter"]);
    assert.equal(await page.textContent("#live"), "Not found: ZQZQ");
    await typeKeys(page, ["c"]);
    assert.equal(await page.textContent("#live"), "Not found: ZQZQ");
    await typeKeys(page, ["f", ..."colours", "Enter"]);
    assert.notEqual(await page.textContent("#live"), "Not found: COLOURS");
  });
});

test("printing gives the document's plain text, long lines wrapped", async () => {
  const plain = selfview(["text", demo, "--format", "plain"]).toString("utf8");
  await withPage(demoPage, async ({ page }) => {
    await page.emulateMedia({ media: "print" });
    assert.equal(await page.isVisible("#screen"), false);
    assert.equal(await page.isVisible("#printout"), true);
    assert.equal(await page.textContent("#printout"), plain);
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById("printout")).whiteSpace),
                 "pre-wrap");
  });
});

test("copying a selection of rows gives them without their trailing blanks", async () => {
  await withPage(demoPage, async ({ page, context }) => {
    await context.grantPermissions(["clipboard-read", "clipboard-write"]);
    await page.evaluate(() => {
      const rows = document.querySelectorAll("#screen .row");
      const range = document.createRange();
      range.setStartBefore(rows[3]);
      range.setEndAfter(rows[5]);
      getSelection().removeAllRanges();
      getSelection().addRange(range);
    });
    await page.keyboard.press("Control+C");
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    const expected = (await shotScreen(demo, "", folder)).rows.slice(3, 6)
      .map((row) => row.map(([glyph]) => glyph).join("").trimEnd());
    assert.deepEqual(copied.split("\n").filter((line, i, all) => i < all.length - 1 || line !== ""), expected);
  });
});

test("a 60 KB document makes a page of at most 400 KB", () => {
  // Each line takes its bytes, its CR LF and two bytes of the line index.
  const line = (i) => `~0${(i % 7) + 1}line ${i}: the quick brown fox jumps over the lazy dog~07`;
  const lines = [];
  for (let size = 0, i = 0; size < 59 * 1024; ++i) {
    lines.push(line(i));
    size += line(i).length + 4;
  }
  const image = makeImage(folder, "SIXTY", lines.join("\r\n") + "\r\n");
  assert.ok(statSync(image).size >= 60 * 1024, `the image holds ${statSync(image).size} bytes`);
  const page = makePage(folder, image);
  assert.ok(statSync(page).size <= 400 * 1024, `the page takes ${statSync(page).size} bytes`);
});

test("the page has focus on load, and the keys it uses never scroll it", async () => {
  await withPage(demoPage, async ({ page }) => {
    assert.equal(await page.evaluate(() => document.activeElement.id), "screen");
    // A window smaller than the screen, which could scroll.
    await page.setViewportSize({ width: 500, height: 300 });
    assert.ok(await page.evaluate(() => document.documentElement.scrollHeight > window.innerHeight), "it could scroll");
    for (const key of ["PageDown", "ArrowDown", "End", "ArrowRight", " ", "Home"]) await pressKey(page, key);
    assert.deepEqual(await page.evaluate(() => [window.scrollX, window.scrollY]), [0, 0]);
  });
});
