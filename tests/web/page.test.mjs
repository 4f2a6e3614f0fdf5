// The interactive page in a real browser: what it does beyond the cells that the differential
// test compares: title, requests, downloads and printing, Esc and the restart, blink, the font
// and its size.
import assert from "node:assert/strict";
import { readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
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

test("Esc leaves the last screen; a key or a click starts the document again", async () => {
  const first = await shotScreen(demo, "", folder);
  const paged = await shotScreen(demo, "PgDn PgDn", folder);
  await withPage(demoPage, async ({ page }) => {
    for (const restart of [() => page.keyboard.press("a"), () => page.mouse.click(100, 100)]) {
      await typeKeys(page, ["PageDown", "PageDown", "Escape"]);
      assert.deepEqual((await readScreen(page)).rows, paged.rows, "the last screen stays");
      const waits = Number(await page.evaluate(() => document.getElementById("screen").dataset.waits));
      await restart();
      await untilKeyWaits(page, waits + 1);
      const shown = await readScreen(page);
      assert.deepEqual(shown.rows, first.rows, "the first page again");
      assert.deepEqual(shown.cursor, first.cursor);
    }
  });
});

// The colour of each blinking cell's text as drawn, sampled `times` times over a second and a half.
async function blinkSamples(page, times) {
  const samples = [];
  for (let i = 0; i < times; ++i) {
    samples.push(await page.evaluate(() => {
      const context = new OffscreenCanvas(1, 1).getContext("2d");
      return Array.from(document.querySelectorAll("#screen .blink"), (span) => {
        context.fillStyle = getComputedStyle(span).color;
        context.fillRect(0, 0, 1, 1);
        const [red, green, blue] = context.getImageData(0, 0, 1, 1).data;
        return `rgb(${red}, ${green}, ${blue})`;
      });
    }));
    await page.waitForTimeout(1500 / times);
  }
  return samples;
}

test("blink turns the text to its background and back, every cell in step", async () => {
  const yellow = "rgb(255, 255, 85)";
  const blue = "rgb(0, 0, 170)";
  const red = "rgb(170, 0, 0)";
  const black = "rgb(0, 0, 0)";
  await withPage(blinkingPage, async ({ page }) => {
    const samples = await blinkSamples(page, 15);
    const phases = new Set(samples.map((colours) => colours.join()));
    assert.ok(phases.has([yellow, blue].join()), "text shown");
    assert.ok(phases.has([black, red].join()), "text hidden, in both cells at once");
    assert.equal(phases.size, 2, [...phases].join(" | "));
  });
  await withPage(blinkingPage, async ({ page }) => {
    const phases = new Set((await blinkSamples(page, 6)).map((colours) => colours.join()));
    assert.deepEqual([...phases], [[yellow, blue].join()]);
  }, { reducedMotion: "reduce" });
});

test("the font size is the largest whole multiple of 16 px whose screen fits the window", async () => {
  const cases = [
    { width: 800, height: 500, fontSize: "16px", screenWidth: 720 },
    { width: 600, height: 300, fontSize: "16px", screenWidth: 720 },
    { width: 1440, height: 800, fontSize: "32px", screenWidth: 1440 },
    { width: 2200, height: 1300, fontSize: "48px", screenWidth: 2160 },
  ];
  await withPage(demoPage, async ({ page }) => {
    for (const { width, height, fontSize, screenWidth } of cases) {
      await page.setViewportSize({ width, height });
      await page.waitForFunction((size) => getComputedStyle(document.getElementById("screen")).fontSize === size,
                                 fontSize, { timeout: 5000 }).catch(() => {});
      const measured = await page.evaluate(() => {
        const screen = document.getElementById("screen");
        return { fontSize: getComputedStyle(screen).fontSize, width: screen.getBoundingClientRect().width };
      });
      assert.deepEqual(measured, { fontSize, width: screenWidth }, `window ${width}x${height}`);
    }
  });
});

// A PNG's pixels as [r, g, b] triples, decoded by the browser.
async function pixelsOf(page, png) {
  return page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext("2d");
    context.drawImage(bitmap, 0, 0);
    const data = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    return { width: bitmap.width, height: bitmap.height, data: Array.from(data) };
  }, png.toString("base64"));
}

test("at 16 px the screen holds only the 16 colours, and its glyphs are the font's dots", async () => {
  await withPage(demoPage, async ({ page }) => {
    // The cursor blinks; the picture below has none.
    await page.addStyleTag({ content: ".cursor { display: none; }" });
    const screenshot = await page.locator("#screen").screenshot({ animations: "disabled" });
    const reference = selfview(["shot", demo, "--keys", "", "--format", "png"]);
    const decoder = await browser.newPage();
    try {
      const shown = await pixelsOf(decoder, screenshot);
      const expected = await pixelsOf(decoder, reference);
      const palette = new Set(["#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500",
                               "#aaaaaa", "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff",
                               "#ffff55", "#ffffff"]);
      const hex = (data, at) => "#" + [0, 1, 2].map((k) => data[at + k].toString(16).padStart(2, "0")).join("");
      const foreign = new Set();
      for (let at = 0; at < shown.data.length; at += 4) {
        if (!palette.has(hex(shown.data, at))) foreign.add(hex(shown.data, at));
      }
      assert.deepEqual([...foreign], [], "colours outside the palette");
      assert.deepEqual([shown.width, shown.height], [720, 400]);
      // The title row, "SELFVIEW DOCUMENT" in white on black: dot for dot the VGA font's glyphs.
      const rowPixels = (picture) => picture.data.slice(0, 720 * 16 * 4);
      assert.deepEqual(rowPixels(shown), rowPixels(expected));
    } finally {
      await decoder.close();
    }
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
