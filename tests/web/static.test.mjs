// The static page: the whole document without script. Copying all of it gives exactly what
// `text --format plain` writes, and each bookmark's anchor is the line its F-key shows first.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { docsFolder, launchBrowser, makeImage, makePage, openPage, scratchFolder, selfview, shotScreen }
  from "./harness.mjs";

const folder = scratchFolder();
const documents = {
  demo: join(docsFolder, "DEMO.EXE"),
  manual: join(docsFolder, "MANUAL.EXE"),
  long: makeImage(folder, "LONG", Array.from({ length: 12 }, (_, i) =>
    `~1${i % 8}${i} ` + "wide ".repeat(30) + "~07<&> tail").join("\r\n") + "\r\n"),
  // A colour escape past the 80th cell is never read by the drawer: the next line keeps grey.
  late: makeImage(folder, "LATE", "~1Ecarried\r\ninto this line~07\r\n" + "x".repeat(80) + "~2E late escape\r\n" +
    "still grey\r\n~#1~8Cblink~07 ~~ marker and ~ZZ\r\n"),
  bookmarks: makeImage(folder, "BOOKMARKS", Array.from({ length: 90 }, (_, i) =>
    (i % 20 === 5 ? `~#${i / 20 + 2 | 0}` : "") + `line ${i}`).join("\r\n") + "\r\n~#0the end\r\n"),
};

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

for (const [name, image] of Object.entries(documents)) {
  test(`static page: ${name}`, async () => {
    const pagePath = makePage(folder, image, ["--static"]);
    assert.doesNotMatch(readFileSync(pagePath, "utf8"), /<script/i);
    const { context, page, requests, errors } = await openPage(browser, pagePath);
    try {
      await context.grantPermissions(["clipboard-read", "clipboard-write"]);
      await page.keyboard.press("Control+A");
      await page.keyboard.press("Control+C");
      const copied = await page.evaluate(() => navigator.clipboard.readText());
      assert.equal(copied, selfview(["text", image, "--format", "plain"]).toString("utf8"));

      const plainLines = copied.split("\n");
      const anchors = await page.evaluate(() => Array.from(document.querySelectorAll(".bookmarks a"), (link) => {
        const anchor = document.querySelector(link.getAttribute("href"));
        // The line an anchor starts: the newlines of the text before it.
        const before = document.createRange();
        before.setStart(document.querySelector(".text"), 0);
        before.setEndBefore(anchor);
        const title = document.querySelector(".title-row").textContent.length;
        return { key: link.textContent, id: anchor.id, line: before.toString().slice(title).split("\n").length - 1 };
      }));
      for (const { key, id, line } of anchors) {
        const digit = id.slice("bookmark-".length);
        assert.equal(key, digit === "0" ? "F10" : "F" + digit);
        const window = selfview(["shot", image, "--keys", key]).toString("utf8").split("\n");
        assert.equal(plainLines[line].slice(0, 80).trimEnd(), window[1].trimEnd(), `${key} shows line ${line}`);
        await page.goto(page.url().replace(/#.*$/, "") + "#" + id);
        const top = await page.evaluate((anchorId) => document.getElementById(anchorId).getBoundingClientRect().top, id);
        assert.ok(Math.abs(top) <= 1, `#${id} is at the top of the window (${top})`);
      }
      // Paged down from the top, every window row shows the first 80 cells of its line, colours
      // and all, as the static page has them.
      const lines = await page.evaluate(() => {
        const cells = [[]];
        for (const node of document.querySelector(".text").childNodes) {
          if (node.nodeType === Node.TEXT_NODE) {
            for (const character of node.textContent) if (character === "\n") cells.push([]);
            continue;
          }
          const classes = node.className.split(" ");
          if (!/^f\d+$/.test(classes[0])) continue;
          const attribute = (classes.includes("blink") ? 128 : 0) | Number(classes[1].slice(1)) << 4 |
                            Number(classes[0].slice(1));
          for (const glyph of node.textContent) cells[cells.length - 1].push([glyph, attribute]);
        }
        return cells;
      });
      for (let pages = 0, top = -1; ; ++pages) {
        const shot = await shotScreen(image, Array(pages).fill("PgDn").join(" "), folder);
        const shownTop = Number(shot.rows[24].map(([glyph]) => glyph).join("").match(/Row=(\d+)/)[1]) - 1;
        if (shownTop === top) break;
        top = shownTop;
        for (let row = 1; row <= 23 && top + row - 1 < lines.length - 2; ++row) {
          const line = lines[top + row - 1].slice(0, 80);
          assert.deepEqual(shot.rows[row].slice(0, line.length), line, `line ${top + row - 1} after ${pages} PgDn`);
        }
      }
      if (name === "bookmarks") assert.deepEqual(anchors.map((a) => a.key), ["F2", "F3", "F4", "F5", "F6", "F10"]);
      assert.deepEqual(errors, []);
      assert.deepEqual(requests, []);
    } finally {
      await context.close();
    }
  });
}

test("static page: each line is padded to 80 cells in the colour the viewer blanks it with", async () => {
  const filler = Array.from({ length: 23 }, (_, i) => `~07filler ${i}`);
  const image = makeImage(folder, "BLANKS", [...filler, "~1Eblue from here", "", "~47red", "", "~07grey", "x".repeat(90),
                                             ...Array.from({ length: 150 }, (_, i) => `more ${i}`)].join("\r\n") + "\r\n");
  const pagePath = makePage(folder, image, ["--static"]);
  const { context, page } = await openPage(browser, pagePath);
  try {
    const lines = await page.evaluate(() => {
      const title = document.querySelector(".title-row").getBoundingClientRect().width;
      return Array.from(document.querySelectorAll(".text .line"), (line) => ({
        background: Number(line.className.match(/\bb(\d)\b/)[1]),
        shown: getComputedStyle(line).backgroundColor,
        wide: line.getBoundingClientRect().width >= title - 0.5,
      }));
    });
    assert.equal(lines.length, filler.length + 156);
    assert.ok(lines.every((line) => line.wide), "every line 80 cells wide or more");
    // Scrolled down line by line, the viewer blanks the row of each new line before drawing it.
    for (let down = 1; down <= 6; ++down) {
      const shot = await shotScreen(image, `Down*${down}`, folder);
      const line = 22 + down;
      const tail = shot.rows[23][79][1];
      assert.equal(lines[line].background, tail >> 4 & 7, `line ${line}`);
    }
    assert.equal(lines[24].shown, "rgb(0, 0, 170)", "the blank line after the blue one is blue");
    assert.equal(await page.evaluate(() => document.querySelectorAll(".text .block").length), 2);
    assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector(".block")).contentVisibility),
                 "auto");
    await page.emulateMedia({ media: "print" });
    assert.equal(await page.evaluate(() => getComputedStyle(document.body).printColorAdjust), "exact");
  } finally {
    await context.close();
  }
  const phone = await openPage(browser, pagePath, { viewport: { width: 390, height: 844 }, isMobile: true,
                                                    hasTouch: true, deviceScaleFactor: 3 });
  try {
    const widths = await phone.page.evaluate(() => ({
      page: document.documentElement.scrollWidth, window: window.innerWidth,
      text: document.querySelector(".text").scrollWidth, shown: document.querySelector(".text").clientWidth }));
    assert.ok(widths.page <= widths.window, `the page is ${widths.page} wide in ${widths.window}`);
    assert.ok(widths.text > widths.shown, "the text scrolls sideways as one block");
  } finally {
    await phone.context.close();
  }
});
