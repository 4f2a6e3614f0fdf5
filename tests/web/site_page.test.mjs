// A site's interactive pages share one engine and glue, loaded by <script> from SITE/assets/:
// opened from disk and from a plain web server the viewer runs, takes its keys and its #line= and
// #find= links, asks for nothing but the site's own files, and runs no script put into the page.
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { mkdirSync, readFileSync, readdirSync, renameSync, writeFileSync } from "node:fs";
import { extname, join, normalize } from "node:path";
import { pathToFileURL } from "node:url";
import { after, before, test } from "node:test";
import { keyWaits, launchBrowser, makeImage, scratchFolder, selfview, shotScreen } from "./harness.mjs";

const folder = scratchFolder();
const input = join(folder, "in");
mkdirSync(input);
const lines = Array.from({ length: 80 }, (_, i) => `Line ${i + 1} of the long one` + (i === 56 ? ", with a needle" : ""));
const long = makeImage(folder, "LONG", "~1F" + lines.join("\r\n") + "\r\n", ["--title", "LONG"]);
renameSync(long, join(input, "LONG.EXE"));
renameSync(makeImage(folder, "SHORT", "~1EThe short one\r\n", ["--title", "SHORT"]), join(input, "SHORT.EXE"));
const site = join(folder, "site");
selfview(["site", input, "-o", site]);
const image = join(input, "LONG.EXE");

// A page with scripts put into it: inline, from a file of the site's own, and as an attribute.
const longPage = readFileSync(join(site, "d/long.html"), "utf8");
writeFileSync(join(site, "assets/evil.js"), "window.injected = 'file';\n");
writeFileSync(join(site, "d/injected.html"), longPage.replace("</body>",
  "<script>window.injected = 'inline';</script><script src=\"../assets/evil.js\"></script>" +
  "<div onclick=\"window.injected = 'attribute'\" id=\"trap\"></div></body>"));

// The site as a static web server serves it; `tampered` names a file served with a byte more.
const tampered = new Set();
const kTypes = { ".html": "text/html", ".js": "text/javascript", ".png": "image/png" };
const server = createServer((request, response) => {
  const path = normalize(decodeURIComponent(new URL(request.url, "http://site").pathname));
  try {
    let body = readFileSync(join(site, path));
    if (tampered.has(path)) body = Buffer.concat([body, Buffer.from(" ")]);
    response.writeHead(200, { "content-type": kTypes[extname(path)] ?? "application/octet-stream" });
    response.end(body);
  } catch {
    response.writeHead(404);
    response.end();
  }
});

let browser;
let httpBase;
before(async () => {
  browser = await launchBrowser();
  await new Promise((listening) => server.listen(0, "127.0.0.1", listening));
  httpBase = `http://127.0.0.1:${server.address().port}/`;
});
after(async () => {
  await browser?.close();
  server.close();
});

const bases = () => [["file://", pathToFileURL(site).href + "/"], ["http", httpBase]];

// Opens `name` of the site at `base`; every request outside the site is refused and recorded,
// and so is every message of the browser's about the policy or integrity.
async function openSitePage(base, name) {
  const context = await browser.newContext({ viewport: { width: 800, height: 500 } });
  const page = await context.newPage();
  const requests = [];
  const outside = [];
  const refusals = [];
  await context.route("**/*", (route) => {
    const url = route.request().url();
    if (url.startsWith(base)) return route.continue();
    outside.push(url);
    return route.abort();
  });
  page.on("request", (request) => requests.push(request.url()));
  page.on("console", (message) => {
    if (/Content Security Policy|integrity/i.test(message.text())) refusals.push(message.text());
  });
  await page.goto(base + name);
  return { context, page, requests, outside, refusals };
}

const glyphs = (rows) => rows.map((row) => row.map(([glyph]) => glyph).join("")).join("\n");

async function untilScreenIs(page, keys) {
  const expected = glyphs((await shotScreen(image, keys, folder)).rows);
  await page.waitForFunction((rows) =>
    Array.from(document.querySelectorAll("#screen .row"), (row) => row.textContent).join("\n") === rows,
  expected, { timeout: 5000 });
}

test("a site page runs the shared engine from disk and from a server, at its link's line", async () => {
  const assets = readdirSync(join(site, "assets")).filter((name) => name !== "evil.js").sort();
  assert.deepEqual(assets, ["cards.js", "engine-wasm.js", "engine.js", "index.js", "page.js"]);
  const cases = [
    { fragment: "#line=40", keys: "Down*39", press: "ArrowDown", then: "Down*40" },
    { fragment: "#find=needle", keys: 'f "needle" Enter', press: "ArrowUp", then: 'f "needle" Enter Up' },
  ];
  for (const [scheme, base] of bases()) {
    for (const { fragment, keys, press, then } of cases) {
      const { context, page, requests, outside, refusals } = await openSitePage(base, "d/long.html" + fragment);
      try {
        await untilScreenIs(page, keys);
        await page.keyboard.press(press);
        await untilScreenIs(page, then);
        // The page and the three shared files, each once and by script; nothing else.
        const asked = requests.map((url) => url.slice(base.length).replace(/\?v=[0-9a-f]+$/, "")).sort();
        assert.deepEqual(asked, ["assets/engine-wasm.js", "assets/engine.js", "assets/page.js", "d/long.html"]
          .sort(), `${scheme} ${fragment}`);
        assert.deepEqual(outside, []);
        assert.deepEqual(refusals, []);
      } finally {
        await context.close();
      }
    }
  }
});

test("a script put into a site page does not run, and the viewer still does", async () => {
  for (const [scheme, base] of bases()) {
    const { context, page, refusals } = await openSitePage(base, "d/injected.html");
    try {
      await untilScreenIs(page, "");
      await page.dispatchEvent("#trap", "click");
      assert.equal(await page.evaluate(() => window.injected), undefined, scheme);
      assert.ok(refusals.length >= 3, `${scheme}: ${refusals.join("\n")}`);
    } finally {
      await context.close();
    }
  }
});

test("from a server, a shared file that is not the one the page was made with does not run", async () => {
  tampered.add("/assets/page.js");
  const { context, page, refusals } = await openSitePage(httpBase, "d/short.html");
  try {
    await page.waitForFunction(() => document.querySelectorAll("script[integrity]").length === 3);
    for (let tries = 0; tries < 100 && !refusals.some((message) => /integrity/i.test(message)); ++tries)
      await page.waitForTimeout(50);
    assert.ok(refusals.some((message) => /integrity/i.test(message)), refusals.join("\n"));
    assert.equal(await keyWaits(page), 0);
  } finally {
    tampered.clear();
    await context.close();
  }
});
