// The site of a folder of about fifty images, opened from disk in chromium: every card with its
// picture, its facts and its bookmarks, which open the page at their lines; sorting, the folder
// filter and pages of at most 200 cards; the broken files listed; pictures that keep the screen's
// pixels at each device scale factor; a phone's width without sideways scrolling. No page asks
// for anything outside the site, and the index's policy refuses nothing it runs.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { launchBrowser } from "./harness.mjs";
import { buildCopiesSite, buildSiteFixture, fixtureLine, openSitePage } from "./site_fixture.mjs";

const kCardsPerPage = 200;
const [fixture, copies] = await Promise.all([buildSiteFixture(), buildCopiesSite(kCardsPerPage + 1)]);

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });
const openSite = (siteUrl, path, contextOptions) => openSitePage(browser, siteUrl, path, contextOptions);

// The cards shown, as a reader sees them.
function shownCards(page) {
  return page.$$eval("#cards .card", (cards) => cards.map((card) => {
    const field = (name) => card.querySelector(`[data-field="${name}"]`).textContent;
    return {
      href: card.querySelector(".title a").getAttribute("href"),
      picture: card.querySelector(".picture img").getAttribute("src"),
      title: card.querySelector(".title").textContent,
      name: field("name"), folder: field("folder"), size: field("size"), lines: field("lines"),
      bookmarks: Array.from(card.querySelectorAll(".bookmarks a"), (link) => [link.textContent, link.getAttribute("href")]),
    };
  }));
}

const shownNames = async (page) => (await shownCards(page)).map((card) => card.name);

// The order a reader expects: letters without case (ASCII's), runs of digits by their value,
// the rest byte by byte.
function readerCompare(a, b) {
  const x = new TextEncoder().encode(a);
  const y = new TextEncoder().encode(b);
  const digit = (c) => c >= 48 && c <= 57;
  const fold = (c) => (c >= 65 && c <= 90 ? c + 32 : c);
  let i = 0;
  let j = 0;
  while (i < x.length && j < y.length) {
    if (digit(x[i]) && digit(y[j])) {
      while (x[i] === 48) ++i;
      while (y[j] === 48) ++j;
      let endX = i;
      let endY = j;
      while (endX < x.length && digit(x[endX])) ++endX;
      while (endY < y.length && digit(y[endY])) ++endY;
      if (endX - i !== endY - j) return endX - i - (endY - j);
      for (; i < endX; ++i, ++j) if (x[i] !== y[j]) return x[i] - y[j];
      continue;
    }
    if (fold(x[i]) !== fold(y[j])) return fold(x[i]) - fold(y[j]);
    ++i;
    ++j;
  }
  return (x.length - i) - (y.length - j);
}

const byName = [...fixture.documents].sort((a, b) =>
  readerCompare(a.name, b.name) || readerCompare(a.folder, b.folder));
const folders = [...new Set(fixture.documents.flatMap((document) => {
  const parts = document.folder === "" ? [] : document.folder.split("/");
  return ["", ...parts.map((_, at) => parts.slice(0, at + 1).join("/"))];
}))].sort((a, b) => (a === "" ? -1 : b === "" ? 1 : readerCompare(a, b)));
const stably = (compare) => [...byName].sort((a, b) => compare(a, b) || byName.indexOf(a) - byName.indexOf(b));
const names = (documents) => documents.map((document) => document.name);

test("every card shows its picture and facts; its bookmarks open the page at their lines", async () => {
  const { page, close } = await openSite(fixture.siteUrl, "index.html");
  try {
    assert.equal(await page.textContent(".summary"), "50 documents; 3 files not loaded");
    // The pictures load as they come near: the last one waits for the reader.
    assert.equal(await page.$eval("#cards .card:last-child img", (image) => image.naturalWidth), 0);
    const widths = await page.evaluate(async () => {
      const sizes = [];
      for (const image of document.querySelectorAll("#cards .card img")) {
        image.scrollIntoView();
        if (!image.complete || image.naturalWidth === 0) {
          await new Promise((done) => { image.addEventListener("load", done, { once: true });
                                        image.addEventListener("error", done, { once: true }); });
        }
        sizes.push(`${image.naturalWidth}x${image.naturalHeight}`);
      }
      return sizes;
    });
    assert.deepEqual(widths, Array(50).fill("720x400"));

    const cards = await shownCards(page);
    const grouped = new Intl.NumberFormat("en-US");
    // Each bookmark leads to its line of the card's page, labelled with the start of that line.
    assert.deepEqual(cards.map(({ href, picture, bookmarks, ...facts }) => ({ ...facts,
      bookmarks: bookmarks.map(([label, link]) => [label, link.slice(href.length)]) })),
    byName.map((document) => ({
      title: document.title, name: document.name, folder: document.folder === "" ? "." : document.folder,
      size: grouped.format(document.size) + " bytes", lines: grouped.format(document.lines),
      bookmarks: document.bookmarks.map(({ key, line }) =>
        [`F${key + 1}${fixtureLine(document.number, line).slice(0, 32).trimEnd()}`, `#line=${line}`]),
    })));
    for (const card of cards) assert.equal(card.picture, card.href.replace(/\.html$/, ".png"));

    // F5 of the document with ten bookmarks opens its page with the marked line at the top.
    const tenth = byName.findIndex((document) => document.bookmarks.length === 10);
    await page.click(`#cards .card:nth-child(${tenth + 1}) .bookmarks li:nth-child(5) a`);
    await page.waitForFunction(() => Number(document.getElementById("screen")?.dataset.waits ?? 0) > 0);
    const top = await page.$eval("#screen .row:nth-child(2)", (row) => row.textContent.trim());
    assert.equal(top, "Line 6 of document 7");

    await page.goto(fixture.siteUrl + "problems.html");
    const listed = await page.$$eval(".problems li", (items) => items.map((item) => item.textContent));
    assert.equal(listed.length, fixture.broken.length);
    for (const { path, reason } of fixture.broken) {
      assert.ok(listed.some((item) => item.startsWith(path + ": ") && reason.test(item)), path);
    }
  } finally {
    await close();
  }
});

test("a search for a word in three documents lists the three with the line; a result opens it there", async () => {
  const { page, close } = await openSite(fixture.siteUrl, "index.html");
  try {
    const pathOf = new Map((await shownCards(page)).map((card) =>
      [card.href, (card.folder === "." ? "" : card.folder + "/") + card.name]));
    await page.fill("#search-field", fixture.word.word.toUpperCase());
    await page.waitForFunction((count) =>
      document.querySelectorAll("#search-results li .result-line mark").length === count, fixture.word.documents.length);
    const results = await page.$$eval("#search-results li", (items) => items.map((item) => ({
      href: item.querySelector(".result-title").getAttribute("href"),
      title: item.querySelector(".result-title").textContent,
      staticHref: item.querySelector(".result-where a").getAttribute("href"),
      line: item.querySelector(".result-line").textContent,
      mark: item.querySelector("mark").textContent,
    })));
    const byPath = (a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0);
    const expected = fixture.word.documents.map(({ path, line }) => {
      const document = fixture.documents.find((candidate) => candidate.path === path);
      return { path, title: document.title, line, text: fixtureLine(document.number, line) };
    });
    assert.deepEqual(results.map(({ href, title, line, mark }) => {
      const [file, at] = href.split("#line=");
      return { path: pathOf.get(file), title, line: Number(at), text: line, mark };
    }).sort(byPath), expected.map((hit) => ({ ...hit, mark: fixture.word.word })).sort(byPath));
    assert.match(await page.textContent("#search-status"), /^3 lines in 3 documents/);

    // Each result opens the document's page with its line on the screen (at the top where the
    // window can start there), and its static page at the line's anchor.
    for (const result of results) {
      await page.goto(fixture.siteUrl + result.href);
      await page.waitForFunction(() => Number(document.getElementById("screen")?.dataset.waits ?? 0) > 0);
      const rows = await page.$$eval("#screen .row", (rows) => rows.map((row) => row.textContent.trimEnd()));
      assert.ok(rows.slice(1, 24).includes(result.line), `${result.href}: ${rows[1]}`);
      await page.goto(fixture.siteUrl + result.staticHref);
      assert.equal(await page.$eval(":target", (line) => line.textContent.trimEnd()), result.line);
    }
    const first = results.find((result) => Number(result.href.split("#line=")[1]) === 5);
    await page.goto(fixture.siteUrl + first.href);
    await page.waitForFunction(() => Number(document.getElementById("screen")?.dataset.waits ?? 0) > 0);
    assert.equal(await page.$eval("#screen .row:nth-child(2)", (row) => row.textContent.trimEnd()), first.line);
  } finally {
    await close();
  }
});

test("sorts by name, title, folder and size, either way, and filters by folder", async () => {
  const { page, close } = await openSite(fixture.siteUrl, "index.html");
  try {
    const asWritten = await page.$$eval("#cards .card", (cards) => cards.map((card) => card.outerHTML));
    assert.deepEqual(await shownNames(page), names(byName));

    const orders = {
      title: stably((a, b) => readerCompare(a.title, b.title)),
      folder: stably((a, b) => folders.indexOf(a.folder) - folders.indexOf(b.folder)),
      size: stably((a, b) => a.size - b.size),
    };
    for (const [sort, expected] of Object.entries(orders)) {
      await page.selectOption("#sort", sort);
      assert.deepEqual(await shownNames(page), names(expected), sort);
      assert.match(page.url(), new RegExp(`#sort=${sort}$`));
    }
    await page.click("#reverse");
    assert.deepEqual(await shownNames(page), names(orders.size).reverse());
    assert.equal(await page.getAttribute("#reverse", "aria-pressed"), "true");

    // A folder and those below it, in the order chosen; its count in the list of folders.
    const inGames = orders.size.filter((document) => /^games(\/|$)/.test(document.folder)).reverse();
    const gamesOption = await page.$eval('#folder option[value="games"]', (option) => option.textContent);
    assert.equal(gamesOption, `games (${inGames.length})`);
    await page.selectOption("#folder", "games");
    assert.deepEqual(await shownNames(page), names(inGames));
    assert.equal(await page.textContent("#shown"), `${inGames.length} documents, by size, reversed`);
    await page.selectOption("#folder", "");
    assert.deepEqual(await shownNames(page), names(orders.size.filter((document) => document.folder === "").reverse()));
    await page.selectOption("#folder", "Ärger/über");
    const view = page.url();
    const inUber = orders.size.filter((document) => document.folder === "Ärger/über").reverse();
    assert.deepEqual(await shownNames(page), names(inUber));

    // Back goes to the view before; the address of a view opens it again.
    await page.goBack();
    assert.deepEqual(await shownNames(page), names(orders.size.filter((document) => document.folder === "").reverse()));
    await page.goto("about:blank");
    await page.goto(view);
    assert.deepEqual(await shownNames(page), names(inUber));
    assert.equal(await page.inputValue("#sort"), "size");
    assert.equal(await page.inputValue("#folder"), "Ärger/über");

    // A folder the site has not is all of them.
    await page.goto(fixture.siteUrl + "index.html#sort=size&reverse=1&folder=nowhere");
    assert.deepEqual(await shownNames(page), names(orders.size).reverse());
    assert.equal(await page.inputValue("#folder"), "*");

    // The default view drawn by the script is the one the HTML holds.
    await page.selectOption("#folder", "*");
    await page.selectOption("#sort", "name");
    await page.click("#reverse");
    assert.equal(new URL(page.url()).hash, "");
    assert.deepEqual(await page.$$eval("#cards .card", (cards) => cards.map((card) => card.outerHTML)), asWritten);
  } finally {
    await close();
  }
});

test("shows at most 200 cards a page, with or without script", async () => {
  const { page, close } = await openSite(copies.siteUrl, "index.html");
  try {
    const state = () => page.evaluate(() => ({
      first: document.querySelector("#cards .card [data-field=name]").textContent,
      cards: document.querySelectorAll("#cards .card").length,
      shown: document.getElementById("shown").textContent,
      page: document.querySelector(".pager [data-page]").value,
      previous: document.querySelector('.pager [data-step="-1"]').disabled,
      next: document.querySelector('.pager [data-step="1"]').disabled,
    }));
    assert.deepEqual(await state(), { first: "copy1.exe", cards: 200, shown: "1–200 of 201, by name", page: "1",
                                      previous: true, next: false });
    await page.click('.pager >> nth=0 >> [data-step="1"]');
    assert.deepEqual(await state(), { first: "copy201.exe", cards: 1, shown: "201–201 of 201, by name", page: "2",
                                      previous: false, next: true });
    // The bar below the cards brings the reader to the top of the new page.
    await page.goBack();
    assert.equal((await state()).page, "1");
    await page.selectOption(".pager >> nth=1 >> [data-page]", "2");
    assert.equal((await state()).first, "copy201.exe");
    assert.ok(await page.$eval("#cards", (list) => list.getBoundingClientRect().top >= 0
                                                   && list.getBoundingClientRect().top < innerHeight));
    // Another order starts at its first page.
    await page.click("#reverse");
    assert.deepEqual(await state(), { first: "copy201.exe", cards: 200, shown: "1–200 of 201, by name, reversed",
                                      page: "1", previous: true, next: false });
  } finally {
    await close();
  }

  const plain = await openSite(copies.siteUrl, "index.html", { javaScriptEnabled: false });
  try {
    assert.equal(await plain.page.$$eval("#cards .card", (cards) => cards.length), kCardsPerPage);
    assert.equal(await plain.page.isVisible("#controls"), false);
    assert.match(await plain.page.textContent("body"), /The other pages, the sorting and the folders need script/);
  } finally {
    await plain.close();
  }
});

// The first card's picture on the display: its device pixels, found in a screenshot of a little
// more than its box as those that are not the card's background, decoded in a page of their own,
// against the PNG's dots.
async function pictureOnDisplay(page) {
  const rect = await page.$eval("#cards .card img", async (image) => {
    if (!image.complete) await new Promise((done) => image.addEventListener("load", done, { once: true }));
    // On whole device pixels, so that the screenshot is the display's pixels, not a resampling.
    const box = image.getBoundingClientRect();
    const whole = (position) => Math.floor(position * devicePixelRatio) / devicePixelRatio;
    return { x: whole(box.x - 2), y: whole(box.y - 2), width: whole(box.width + 4), height: whole(box.height + 4) };
  });
  const src = await page.getAttribute("#cards .card img", "src");
  const shot = await page.screenshot({ clip: rect });
  const reference = readFileSync(join(fixture.site, src));
  const decoder = await browser.newPage();
  try {
    return await decoder.evaluate(async ({ shown, dots }) => {
      const pixels = async (base64) => {
        const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
        const context = new OffscreenCanvas(bitmap.width, bitmap.height).getContext("2d");
        context.drawImage(bitmap, 0, 0);
        const data = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
        return { width: bitmap.width, height: bitmap.height,
                 at: (x, y) => data[(y * bitmap.width + x) * 4] << 16 | data[(y * bitmap.width + x) * 4 + 1] << 8
                               | data[(y * bitmap.width + x) * 4 + 2] };
      };
      const palette = new Set([0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
                               0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff]);
      const kCardBackground = 0x111111;
      const screen = await pixels(shown);
      const picture = await pixels(dots);
      let [left, top, right, bottom] = [screen.width, screen.height, -1, -1];
      for (let y = 0; y < screen.height; ++y) {
        for (let x = 0; x < screen.width; ++x) {
          if (screen.at(x, y) === kCardBackground) continue;
          [left, top, right, bottom] = [Math.min(left, x), Math.min(top, y), Math.max(right, x), Math.max(bottom, y)];
        }
      }
      const width = right - left + 1;
      const height = bottom - top + 1;
      let foreign = 0;
      let unlike = 0;
      for (let y = top; y <= bottom; ++y) {
        for (let x = left; x <= right; ++x) {
          const colour = screen.at(x, y);
          if (!palette.has(colour)) ++foreign;
          if (width === picture.width && height === picture.height && colour !== picture.at(x - left, y - top)) ++unlike;
        }
      }
      return { width, height, foreign, unlike };
    }, { shown: shot.toString("base64"), dots: reference.toString("base64") });
  } finally {
    await decoder.close();
  }
}

describe("a card's picture at half size, never blended", { concurrency: 2 }, () => {
  for (const scaleFactor of [1, 1.25, 1.5, 2, 3]) {
    test(`device scale factor ${scaleFactor}`, async () => {
      const { page, close } = await openSite(fixture.siteUrl, "index.html", { deviceScaleFactor: scaleFactor });
      try {
        const shown = await pictureOnDisplay(page);
        assert.equal(shown.width, 360 * scaleFactor);
        assert.equal(shown.height, 200 * scaleFactor);
        assert.equal(shown.foreign, 0, "every pixel one of the 16 colours");
        // Two device pixels to the CSS pixel: the picture's own dots, one for one.
        if (scaleFactor === 2) assert.equal(shown.unlike, 0);
      } finally {
        await close();
      }
    });
  }
});

test("a phone 360 pixels wide: no sideways scrolling, every target big enough for a thumb", async () => {
  const { page, close } = await openSite(fixture.siteUrl, "index.html", {
    viewport: { width: 360, height: 740 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  try {
    // With the results of a search shown above the cards.
    await page.fill("#search-field", fixture.word.word);
    await page.waitForSelector("#search-results li .result-line mark");
    const layout = await page.evaluate(() => ({
      width: document.documentElement.scrollWidth,
      widest: Math.max(...Array.from(document.querySelectorAll("#cards .card"), (card) => card.getBoundingClientRect().right)),
      small: Array.from(document.querySelectorAll("select, button, input, #cards a:not(.picture), #search-results a"))
        .filter((target) => target.checkVisibility() && target.getBoundingClientRect().height < 44)
        .map((target) => target.outerHTML.slice(0, 80)),
    }));
    assert.ok(layout.width <= 360, `the page is ${layout.width} pixels wide`);
    assert.ok(layout.widest <= 360, `a card reaches ${layout.widest}`);
    assert.deepEqual(layout.small, []);
  } finally {
    await close();
  }
});
