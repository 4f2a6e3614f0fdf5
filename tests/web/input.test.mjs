// The reader's hands on the interactive page: chords reach the engine, the page takes from the
// browser only the keys the viewer uses, Tab leaves; the wheel, a swipe and a fling scroll; the
// key bar's Find types with the device's keyboard into the viewer's own entry.
import assert from "node:assert/strict";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { readFileSync } from "node:fs";
import { docsFolder, keyWaits, launchBrowser, makePage, openPage, pressKey, readScreen, scratchFolder, selfview,
         shotScreen, untilKeyWaits } from "./harness.mjs";

const folder = scratchFolder();
const demo = join(docsFolder, "DEMO.EXE");
const demoPage = makePage(folder, demo);

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

async function withPage(body, contextOptions = {}, fragment = "") {
  const opened = await openPage(browser, demoPage, contextOptions, fragment);
  try {
    await untilKeyWaits(opened.page, 1);
    await body(opened);
    assert.deepEqual(opened.errors, [], "no script errors");
  } finally {
    await opened.context.close();
  }
}

const statusRow = async (page) => (await readScreen(page)).rows[24].map(([glyph]) => glyph).join("");
const rowOf = (status) => Number(status.match(/Row=(\d+)/)[1]);

test("chords and the host's keys reach the engine: Ctrl+F finds, Alt+1 jumps to bookmark 1", async () => {
  const cases = [
    { pressed: ["Control+KeyF", ..."letter", "Enter"], keys: 'f "letter" Enter' },
    { pressed: ["Alt+Digit1"], keys: "F1" },
    { pressed: ["Alt+Digit4", "Alt+Digit2"], keys: "F4 F2" },
    { pressed: ["Slash", ..."letter", "Enter"], keys: 'f "letter" Enter' },
  ];
  await withPage(async ({ page }) => {
    for (const { pressed, keys } of cases) {
      await pressKey(page, "Home");
      for (const key of pressed) await pressKey(page, key);
      assert.deepEqual((await readScreen(page)).rows, (await shotScreen(demo, "Home " + keys, folder)).rows,
                       pressed.join(" "));
    }
  });
});

test("the page keeps from the browser only what the viewer takes; Tab moves the focus on", async () => {
  // Pressed at a command wait, but for those after "KeyF", which go into the find's entry.
  const cases = [
    { key: "PageDown", taken: true },
    { key: "Space", taken: true },
    { key: "Alt+Digit2", taken: true },
    { key: "Control+KeyF", taken: true },
    { key: "F1", taken: true },
    { key: "KeyX", taken: false },
    { key: "Slash", taken: true },
    { key: "Shift+KeyX", taken: false },
    { key: "Control+KeyA", taken: false },
    { key: "Control+KeyP", taken: false },
    { key: "Alt+ArrowLeft", taken: false },
    { key: "Alt+KeyD", taken: false },
    { key: "F11", taken: false },
    { key: "F12", taken: false },
    { key: "Tab", taken: false },
    { key: "KeyF", taken: true, entry: ["KeyX", "Space", "Shift+KeyX", "Backspace", "Control+KeyA"] },
  ];
  const inEntry = { KeyX: true, Space: true, "Shift+KeyX": true, Backspace: true, "Control+KeyA": false };
  await withPage(async ({ page }) => {
    await page.evaluate(() => {
      window.cancelled = [];
      window.addEventListener("keydown", (event) => window.cancelled.push(event.defaultPrevented));
    });
    const press = async (key) => {
      await page.focus("#screen");
      await page.evaluate(() => { window.cancelled.length = 0; });
      // Tab alone never reaches the engine.
      if (key === "Tab") await page.keyboard.press(key);
      else await pressKey(page, key);
      // The last keydown is the key itself, after its modifiers.
      return page.evaluate(() => window.cancelled.at(-1));
    };
    const taken = {};
    const takenInEntry = {};
    for (const { key, entry } of cases) {
      taken[key] = await press(key);
      for (const typed of entry ?? []) takenInEntry[typed] = await press(typed);
      // What opened an entry or moved is taken back.
      if (key === "Control+KeyF" || key === "Slash" || key === "KeyF") await pressKey(page, "Enter");
      if (key === "PageDown" || key === "Space" || key === "Alt+Digit2" || key === "F1") await pressKey(page, "Home");
    }
    assert.deepEqual(taken, Object.fromEntries(cases.map(({ key, taken }) => [key, taken])));
    assert.deepEqual(takenInEntry, inEntry);
    await page.focus("#screen");
    await page.keyboard.press("Tab");
    assert.notEqual(await page.evaluate(() => document.activeElement.id), "screen", "Tab leaves the screen");
  });
});

test("a wheel notch scrolls three lines, a swipe one line per row moved, a fling a page", async () => {
  await withPage(async ({ page, context }) => {
    const box = await page.locator("#screen").boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    let waits = await keyWaits(page);
    await page.mouse.wheel(0, 100);
    await untilKeyWaits(page, waits + 3);
    assert.equal(rowOf(await statusRow(page)), 4);

    const session = await context.newCDPSession(page);
    const cell = box.height / 25;
    const x = box.x + box.width / 2;
    // Each touch at its own time, so that a busy machine cannot make a flick slow.
    let clock = Date.now() / 1000;
    const touch = (type, y, seconds = 0.016) => session.send("Input.dispatchTouchEvent", {
      type, touchPoints: type === "touchEnd" ? [] : [{ x, y }], timestamp: (clock += seconds) });
    // Five rows up, slowly, then a pause: no fling.
    waits = await keyWaits(page);
    const start = box.y + box.height * 0.8;
    await touch("touchStart", start);
    for (let step = 1; step <= 10; ++step) await touch("touchMove", start - step * cell / 2, 0.03);
    await touch("touchEnd", 0, 0.3);
    await untilKeyWaits(page, waits + 5);
    assert.equal(rowOf(await statusRow(page)), 9);
    // A quick flick down the document moves a row as it goes, then pages.
    const flung = (await shotScreen(demo, "Down*9 PgDn", folder)).rows;
    waits = await keyWaits(page);
    await touch("touchStart", start);
    await touch("touchMove", start - cell * 1.5);
    await touch("touchEnd");
    await untilKeyWaits(page, waits + 2);
    assert.deepEqual((await readScreen(page)).rows, flung);
  }, { hasTouch: true });
});

test("the key bar: Find types a word with the device's keyboard and finds it; only the bookmarks there are", async () => {
  const found = await shotScreen(demo, 'f "letter" Enter', folder);
  const bookmark = await shotScreen(demo, "F3", folder);
  await withPage(async ({ page }) => {
    assert.equal(await page.isVisible("#keybar"), true);
    await page.tap("#keybar [data-key=f]");
    assert.equal(await page.evaluate(() => document.activeElement.id), "entry", "the device's keyboard comes up");
    const waits = await keyWaits(page);
    await page.keyboard.type("letter");
    await untilKeyWaits(page, waits + 6);
    await pressKey(page, "Enter");
    assert.deepEqual((await readScreen(page)).rows, found.rows);

    await page.tap("#keybar summary >> text=Bookmarks");
    assert.deepEqual(await page.locator("#keybar .menu:first-of-type [data-key]").allTextContents(), ["1", "2", "3", "4"]);
    const before = await keyWaits(page);
    await page.tap("#keybar [data-key=F3]");
    await untilKeyWaits(page, before + 1);
    assert.deepEqual((await readScreen(page)).rows, bookmark.rows);

    // Write offers the plain text as a UTF-8 file named after the document.
    await page.tap("#keybar summary >> text=Write");
    const [download] = await Promise.all([page.waitForEvent("download"), page.tap("#download-text")]);
    assert.equal(download.suggestedFilename(), "SELFVIEW_DOCUMENT.txt");
    assert.equal(readFileSync(await download.path(), "utf8"), selfview(["text", demo, "--format", "plain"]).toString("utf8"));
  }, { hasTouch: true, isMobile: true, viewport: { width: 844, height: 390 }, deviceScaleFactor: 2, acceptDownloads: true });
});

// A line's screen is drawn afresh, as after PgDn, not scrolled to line by line: its text is what
// the keys show, its colours may not be.
test("a link opens the document at a line or at the first line a word is on", async () => {
  const cases = [
    { fragment: "#line=30", keys: "Down*29", textOnly: true },
    { fragment: "#line=1", keys: "" },
    { fragment: "#line=99999", keys: "End", textOnly: true },
    { fragment: "#find=letter", keys: 'f "letter" Enter' },
    { fragment: "#find=" + encodeURIComponent("Sixteen text"), keys: 'f "Sixteen text" Enter' },
  ];
  const glyphs = (rows) => rows.map((row) => row.map(([glyph]) => glyph).join(""));
  for (const { fragment, keys, textOnly } of cases) {
    const expected = await shotScreen(demo, keys, folder);
    await withPage(async ({ page }) => {
      await page.waitForFunction((rows) => {
        const shown = Array.from(document.querySelectorAll("#screen .row"), (row) => row.textContent);
        return shown.join("\n") === rows;
      }, glyphs(expected.rows).join("\n"), { timeout: 5000 });
      const shown = (await readScreen(page)).rows;
      if (textOnly) assert.deepEqual(glyphs(shown), glyphs(expected.rows), fragment);
      else assert.deepEqual(shown, expected.rows, fragment);
    }, {}, fragment);
  }
});
