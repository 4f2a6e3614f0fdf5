// The site of a folder, opened from disk: every card's picture loads under the index's own
// Content-Security-Policy, nothing outside the site is asked for, and a card opens its page.
import assert from "node:assert/strict";
import { mkdirSync, renameSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { after, before, test } from "node:test";
import { launchBrowser, makeImage, scratchFolder, selfview } from "./harness.mjs";

const folder = scratchFolder();
const input = join(folder, "in");
mkdirSync(join(input, "older"), { recursive: true });
renameSync(makeImage(folder, "FIRST", "~1FThe first\r\nwith a needle\r\n", ["--title", "FIRST"]),
  join(input, "FIRST.EXE"));
renameSync(makeImage(folder, "SECOND", "~1EThe second\r\n", ["--title", "SECOND"]), join(input, "older", "Second #2.EXE"));
writeFileSync(join(input, "broken.exe"), "MZ and nothing more");
const site = join(folder, "site");
selfview(["site", input, "-o", site]);

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

test("site index from file://: every picture loads, no request leaves the site", async () => {
  const context = await browser.newContext({ viewport: { width: 1000, height: 700 } });
  const page = await context.newPage();
  const siteUrl = pathToFileURL(site).href + "/";
  const outside = [];
  const refused = [];
  page.on("request", (request) => { if (!request.url().startsWith(siteUrl)) outside.push(request.url()); });
  page.on("console", (message) => { if (/Content Security Policy|Refused/i.test(message.text())) refused.push(message.text()); });
  try {
    await page.goto(siteUrl + "index.html");
    await page.evaluate(() => Promise.all(Array.from(document.images, (image) => {
      image.loading = "eager";
      return image.complete ? null : new Promise((done) => { image.onload = image.onerror = done; });
    })));
    const cards = await page.evaluate(() => Array.from(document.querySelectorAll(".card"), (card) => ({
      title: card.querySelector("h2").textContent,
      pictureWidth: card.querySelector("img").naturalWidth,
      link: card.querySelector("a").getAttribute("href"),
    })));
    assert.deepEqual(cards.map((card) => card.title).sort(), ["FIRST", "SECOND"]);
    for (const card of cards) assert.equal(card.pictureWidth, 720, card.title);
    assert.match(await page.textContent("body"), /1 file not loaded/);

    // A card's link opens that document's own viewer page.
    const second = cards.find((card) => card.title === "SECOND");
    await page.goto(siteUrl + second.link);
    await page.waitForFunction(() => Number(document.getElementById("screen")?.dataset.waits ?? 0) > 0);
    assert.match(await page.textContent("#screen"), /The second/);

    await page.goto(siteUrl + "problems.html");
    assert.match(await page.textContent("body"), /broken\.exe: not a viewable document image/);
    assert.deepEqual(outside, []);
    assert.deepEqual(refused, []);
  } finally {
    await context.close();
  }
});
