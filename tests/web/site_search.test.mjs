// The site's search from disk: a word in three documents lists those three with their lines,
// folded as the viewer's find folds and shown as the viewer shows the text; a result opens the
// viewer at its line and the static page at its anchor; nothing is asked of anything outside
// the site and the index's Content-Security-Policy refuses nothing.
import assert from "node:assert/strict";
import { mkdirSync, renameSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { after, before, test } from "node:test";
import { launchBrowser, makeImage, scratchFolder, selfview } from "./harness.mjs";
import { openSitePage } from "./site_fixture.mjs";

const folder = scratchFolder();
const input = join(folder, "in");
mkdirSync(join(input, "sub"), { recursive: true });
const documents = {
  "ALPHA.EXE": ["ALPHA", "~1FAlpha\r\nnothing here\r\na green Lantern by the door\r\n"],
  "sub/BETA.EXE": ["BETA", "~1EBeta\r\nLANTERNS and lamps, one lantern\r\nmore\r\nthe lan~0Ctern~0E is lit\r\n"],
  "GAMMA.EXE": ["GAMMA", "~17Gamma\r\n" + "filler line\r\n".repeat(60) + "café ☺ lantern, green\r\n" +
                "filler line\r\n".repeat(30)],
  "DELTA.EXE": ["DELTA", "~17Delta\r\nno light at all\r\nlamp\r\n"],
};
for (const [name, [title, text]] of Object.entries(documents)) {
  renameSync(makeImage(folder, title, text, ["--title", title]), join(input, name));
}
const site = join(folder, "site");
selfview(["site", input, "-o", site]);
const siteUrl = pathToFileURL(site).href + "/";

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

// A page of the site in a context where every request outside the site is refused and recorded.
const openSite = (path) => openSitePage(browser, siteUrl, path, { viewport: { width: 1000, height: 700 } });

// Types the query and waits until the status tells the outcome and each result's line is in.
async function searchFor(page, query) {
  await page.fill("#search-field", query);
  await page.waitForFunction(() => {
    const status = document.getElementById("search-status").textContent;
    const items = Array.from(document.querySelectorAll("#search-results li"));
    return /lines? in|No line/.test(status) && items.every((item) => item.querySelector(".result-line").textContent);
  });
  return page.evaluate(() => Array.from(document.querySelectorAll("#search-results li"), (item) => ({
    title: item.querySelector(".result-title").textContent,
    href: item.querySelector(".result-title").getAttribute("href"),
    staticHref: item.querySelector(".result-where a").getAttribute("href"),
    context: item.querySelector(".result-line").textContent,
    marked: Array.from(item.querySelectorAll("mark"), (mark) => mark.textContent),
  })));
}

test("a word in three documents lists the three with their lines, the hits marked", async () => {
  const { context, page, outside, refused, errors } = await openSite("index.html");
  try {
    const results = await searchFor(page, "lAnTeRn");
    assert.deepEqual(results.map(({ title, href, context: line, marked }) => ({ title, href, line, marked })), [
      { title: "ALPHA", href: "d/alpha.html#line=3", line: "a green Lantern by the door", marked: ["Lantern"] },
      { title: "GAMMA", href: "d/gamma.html#line=62", line: "café ☺ lantern, green", marked: ["lantern"] },
      // Two words that start with it on one line: the line once, both marked.
      { title: "BETA", href: "d/beta.html#line=2", line: "LANTERNS and lamps, one lantern",
        marked: ["LANTERN", "lantern"] },
      // The colour escapes inside the word are markup, not text: the word is read as shown.
      { title: "BETA", href: "d/beta.html#line=4", line: "the lantern is lit", marked: ["lantern"] },
    ]);
    assert.match(await page.textContent("#search-status"), /^4 lines in 3 documents/);

    // Every word on one line; each marked.
    const both = await searchFor(page, "green lantern");
    assert.deepEqual(both.map((result) => [result.href, result.marked]),
                     [["d/alpha.html#line=3", ["green", "Lantern"]], ["d/gamma.html#line=62", ["lantern", "green"]]]);
    // As in the viewer's find, only the 26 ASCII letters fold: é finds é, and not É.
    assert.deepEqual((await searchFor(page, "CAFé")).map((result) => result.marked), [["café"]]);
    assert.deepEqual(await searchFor(page, "CAFÉ"), []);
    assert.match(await page.textContent("#search-status"), /No line/);
    assert.deepEqual(await searchFor(page, "lamps light"), []);

    assert.deepEqual(outside, []);
    assert.deepEqual(refused, []);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test("a result opens the viewer at its line, and its static page at the line's anchor", async () => {
  // The search is one field of the fragment, beside the view of the cards.
  const { context, page, outside, refused, errors } = await openSite("index.html#sort=size&search=lantern+green");
  try {
    await page.waitForSelector("#search-results li:nth-child(2) .result-line mark");
    assert.equal(await page.inputValue("#search-field"), "lantern green");
    assert.equal(await page.inputValue("#sort"), "size");
    const gamma = page.locator("#search-results li:nth-child(2)");
    await gamma.locator(".result-title").click();
    await page.waitForFunction(() => Number(document.getElementById("screen")?.dataset.waits ?? 0) > 0);
    assert.match(page.url(), /d\/gamma\.html#line=62$/);
    const rows = await page.evaluate(() => Array.from(document.querySelectorAll("#screen .row"), (row) => row.textContent));
    assert.equal(rows[1].trimEnd(), "café ☺ lantern, green");

    // Back at the index, the search is made again from the address, which typing keeps.
    await page.goBack();
    await page.waitForSelector("#search-results li:nth-child(2) .result-line mark");
    await page.fill("#search-field", "green lantern");
    assert.equal(await page.evaluate(() => location.hash), "#sort=size&search=green+lantern");
    await page.waitForSelector("#search-results li:nth-child(2) .result-line mark");
    await page.locator("#search-results li:nth-child(2) .result-where a").click();
    await page.waitForURL(/gamma\.static\.html#line-62$/);
    const target = await page.evaluate(() => {
      const line = document.querySelector(":target");
      return { id: line?.id, text: line?.textContent.trimEnd(), top: line?.getBoundingClientRect().top };
    });
    assert.equal(target.id, "line-62");
    assert.equal(target.text, "café ☺ lantern, green");
    assert.ok(target.top >= 0 && target.top < 100, `the line stands at ${target.top}px`);

    assert.deepEqual(outside, []);
    assert.deepEqual(refused, []);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
