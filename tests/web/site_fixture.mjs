// A folder of about fifty generated document images and a few broken files, made into a site,
// for the tests of the site in a browser: titles plain, long, in code page 437's letters and
// none; folders three deep, with spaces and letters outside ASCII; from none to ten bookmarks;
// from a few lines to some hundreds; one word in exactly three documents. What each document
// holds comes back with the site, for the tests to check the pages against; `openSitePage`
// opens one of its pages with every request outside the site refused and recorded.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { pathToFileURL } from "node:url";
import { promisify } from "node:util";
import { scratchFolder, selfviewPath } from "./harness.mjs";

const run = promisify(execFile);

const kFolders = ["", "games", "games/arcade", "text files", "utilities", "Ärger/über"];
const kTitles = ["GAME", "Ärger über Çafé ░▒▓", "THE LONGEST TITLE THAT FITS ON THE ROW 41", "notes", "Disk", null];
const kWord = "wombat";
// The documents that hold the word, and on which of their lines (1-based).
const kWordAt = new Map([[3, 5], [17, 40], [31, 2]]);

// Line `line` (1-based) of document `number` as the viewer shows it.
export function fixtureLine(number, line) {
  const text = line === 1 ? `Document ${number}` : `Line ${line} of document ${number}`;
  return kWordAt.get(number) === line ? `${text}, where the ${kWord} sleeps` : text;
}

function documentText(number, lineCount, bookmarks) {
  const lines = [];
  for (let line = 1; line <= lineCount; ++line) {
    const key = bookmarks.find((mark) => mark.line === line)?.key;
    const markup = line === 1 ? "~1F" : key === undefined ? "" : "~#" + "1234567890"[key];
    lines.push(markup + fixtureLine(number, line));
  }
  return lines.join("\r\n") + "\r\n";
}

async function inParallel(jobs, width = 8) {
  const queue = [...jobs];
  await Promise.all(Array.from({ length: width }, async () => {
    while (queue.length > 0) await queue.shift()();
  }));
}

// The documents: each with its path under the folder read, its title row's phrase, size, line count
// and bookmarks ({ key: 0..9 for F1..F10, line: 1-based, the line #line= opens });
// `broken`: the files that do not load.
export async function buildSiteFixture({ count = 50 } = {}) {
  const folder = scratchFolder();
  const input = join(folder, "in");
  const sources = join(folder, "sources");
  mkdirSync(sources);
  const documents = [];
  for (let number = 0; number < count; ++number) {
    const subfolder = kFolders[number % kFolders.length];
    const stem = ["DOC", "readme ", "Disk", "tool-"][number % 4] + number;
    const extension = [".EXE", ".exe", ".com", ".bin", ""][number % 5];
    const path = (subfolder === "" ? "" : subfolder + "/") + stem + extension;
    const lineCount = 3 + (number * 37) % 220;
    // No bookmark in a quarter of them, all ten in one, a few otherwise; none near the end,
    // where the window would stop above the marked line.
    const keys = number % 4 === 0 ? [] : number === 7 ? [0, 1, 2, 3, 4, 5, 6, 7, 8, 9] : [0, number % 10];
    const bookmarks = [...new Set(keys)].map((key, at) => ({ key, line: 2 + at }))
      .filter((mark) => mark.line + 24 < lineCount);
    const baseTitle = kTitles[number % kTitles.length];
    const title = baseTitle === null ? null : baseTitle.length > 30 ? baseTitle : `${baseTitle} ${number}`;
    documents.push({ number, path, folder: subfolder, name: path.slice(path.lastIndexOf("/") + 1), title,
                     lines: lineCount, bookmarks, hasWord: kWordAt.has(number) });
  }
  await inParallel(documents.map((document) => async () => {
    const source = join(sources, `${document.number}.txt`);
    writeFileSync(source, documentText(document.number, document.lines, document.bookmarks));
    const image = join(input, document.path);
    mkdirSync(dirname(image), { recursive: true });
    const title = document.title === null ? [] : ["--title", document.title];
    await run(selfviewPath, ["make", source, "-o", image, "--input", "markup", ...title]);
    document.size = statSync(image).size;
    // The phrase of the title row as info shows it: the default one where make was given none.
    const { stdout } = await run(selfviewPath, ["info", image]);
    document.title = /^Title row: "(.*)USE ARROW KEYS TO SCROLL TEXT"$/m.exec(stdout)[1].trim();
  }));

  const broken = [
    { path: "broken.exe", reason: /not a viewable document image/ },
    { path: "games/cut.exe", reason: /not a viewable document image/ },
    { path: "text files/zeros.exe", reason: /not a viewable document image/ },
  ];
  writeFileSync(join(input, "broken.exe"), "MZ and nothing more");
  writeFileSync(join(input, "games/cut.exe"), readFileSync(join(input, documents[1].path)).subarray(0, 700));
  writeFileSync(join(input, "text files/zeros.exe"), Buffer.concat([Buffer.from("MZ"), Buffer.alloc(4000)]));
  // A text is no image, and without --texts no document either.
  writeFileSync(join(input, "text files/letter.txt"), "Dear reader,\nthis is no image.\n");

  const site = join(folder, "site");
  await run(selfviewPath, ["site", input, "-o", site]);
  return { folder, input, site, siteUrl: pathToFileURL(site).href + "/", documents, broken,
           word: { word: kWord, documents: documents.filter((document) => document.hasWord)
             .map((document) => ({ path: document.path, line: kWordAt.get(document.number) })) } };
}

// A site of `count` copies of one small image, for the pages of cards.
export async function buildCopiesSite(count) {
  const folder = scratchFolder();
  const input = join(folder, "in");
  mkdirSync(input);
  const source = join(folder, "copy.txt");
  writeFileSync(source, "~1FA copy\r\n");
  const image = join(folder, "copy.exe");
  await run(selfviewPath, ["make", source, "-o", image, "--input", "markup", "--title", "COPY"]);
  const bytes = readFileSync(image);
  for (let number = 1; number <= count; ++number) writeFileSync(join(input, `copy${number}.exe`), bytes);
  const site = join(folder, "site");
  await run(selfviewPath, ["site", input, "-o", site]);
  return { site, siteUrl: pathToFileURL(site).href + "/" };
}

// A page of a site in a context of its own; every request outside the site is refused and
// recorded, as are the policy's refusals and the page's errors, which `close` expects to be none.
export async function openSitePage(browser, siteUrl, path, contextOptions = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, ...contextOptions });
  const outside = [];
  const refused = [];
  const errors = [];
  await context.route("**/*", (route) => {
    if (route.request().url().startsWith(siteUrl)) return route.continue();
    outside.push(route.request().url());
    return route.abort();
  });
  const page = await context.newPage();
  page.on("console", (message) => {
    if (/Content Security Policy|Refused/i.test(message.text())) refused.push(message.text());
  });
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(siteUrl + path);
  return {
    context, page, outside, refused, errors,
    async close() {
      await context.close();
      assert.deepEqual({ outside, refused, errors }, { outside: [], refused: [], errors: [] });
    },
  };
}
