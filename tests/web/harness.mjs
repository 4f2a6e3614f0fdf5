// The browser tests' harness: selfview run as a program, Debian's chromium driven by
// playwright-core, and the page's screen read back as cells and a cursor.
import { execFile, execFileSync } from "node:child_process";
import { promisify } from "node:util";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

export const selfviewPath = resolve(process.env.SELFVIEW ?? "build/selfview");
export const docsFolder = resolve(process.env.SELFVIEW_DOCS ?? "build/docs");

export function selfview(args, options = {}) {
  return execFileSync(selfviewPath, args, { maxBuffer: 1 << 26, stdio: ["ignore", "pipe", "pipe"], ...options });
}

const execFileAsync = promisify(execFile);

// The same without blocking, so that several documents can be tested at once.
export async function selfviewAsync(args, options = {}) {
  const { stdout } = await execFileAsync(selfviewPath, args, { maxBuffer: 1 << 26, encoding: "buffer", ...options });
  return stdout;
}

export function scratchFolder() {
  return mkdtempSync(join(tmpdir(), "selfview-web-"));
}

// An image made from `text` (UTF-8 with markup) in `folder`.
export function makeImage(folder, name, text, extra = []) {
  const source = join(folder, name + ".txt");
  const image = join(folder, name + ".EXE");
  writeFileSync(source, text);
  selfview(["make", source, "-o", image, ...extra]);
  return image;
}

export function makePage(folder, image, extra = []) {
  const page = join(folder, image.replace(/^.*\//, "") + (extra.includes("--static") ? ".static.html" : ".html"));
  selfview(["html", image, "-o", page, ...extra]);
  return page;
}

// The system's chromium, never a downloaded one; SELFVIEW_CHROMIUM names another.
export async function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.SELFVIEW_CHROMIUM ?? "/usr/bin/chromium",
    args: ["--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run"],
  });
}

// Opens the page from disk in a fresh context, at `fragment` ("#line=3") if given. Every request
// but the page's own file is refused and recorded in `requests`, which a test expects to stay empty.
export async function openPage(browser, pagePath, contextOptions = {}, fragment = "") {
  const context = await browser.newContext({ viewport: { width: 800, height: 500 }, acceptDownloads: true,
                                             ...contextOptions });
  const page = await context.newPage();
  const own = pathToFileURL(pagePath).href;
  const requests = [];
  const errors = [];
  await context.route("**/*", (route) => {
    if (route.request().url() === own) return route.continue();
    requests.push(route.request().url());
    return route.abort();
  });
  page.on("request", (request) => {
    const url = request.url();
    if (url !== own && !url.startsWith("data:") && !url.startsWith("blob:")) requests.push(url);
  });
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(own + fragment);
  return { context, page, requests, errors };
}

export async function keyWaits(page) {
  return page.evaluate(() => Number(document.getElementById("screen").dataset.waits ?? 0));
}

// Waits until the engine has asked for `count` keys (or restarts) since the page loaded.
export async function untilKeyWaits(page, count) {
  await page.waitForFunction((n) => Number(document.getElementById("screen").dataset.waits ?? 0) >= n, count);
}

// Presses one key and waits until the engine has handled it and waits for the next.
export async function pressKey(page, key) {
  const before = await keyWaits(page);
  await page.keyboard.press(key);
  await untilKeyWaits(page, before + 1);
}

// The cells of a screen element as [glyph, attribute] and its cursor, from the page's DOM.
export async function readScreen(page) {
  return page.evaluate(() => {
    const rows = Array.from(document.querySelectorAll("#screen .row"), (row) => {
      const cells = [];
      for (const span of row.children) {
        const classes = span.className.split(" ");
        const foreground = Number(classes.find((c) => /^f\d+$/.test(c)).slice(1));
        const background = Number(classes.find((c) => /^b\d+$/.test(c)).slice(1));
        const attribute = (classes.includes("blink") ? 128 : 0) | background << 4 | foreground;
        for (const glyph of span.textContent) cells.push([glyph, attribute]);
      }
      return cells;
    });
    const cursor = document.getElementById("cursor");
    return { rows, cursor: [Number(cursor.dataset.row), Number(cursor.dataset.column)] };
  });
}

function unescapeHtml(text) {
  return text.replace(/&lt;/g, "<").replace(/&gt;/g, ">").replace(/&quot;/g, '"').replace(/&amp;/g, "&");
}

// `shot` after `keys`, as the same cells and cursor, and the attributes of its raw screen.
export async function shotScreen(image, keys, cwd) {
  const [htmlBytes, raw] = await Promise.all([
    selfviewAsync(["shot", image, "--keys", keys, "--format", "html"], { cwd }),
    selfviewAsync(["shot", image, "--keys", keys, "--format", "raw"], { cwd }),
  ]);
  const html = htmlBytes.toString("utf8");
  const rows = [];
  for (const [, row] of html.matchAll(/<div class="row">(.*?)<\/div>/g)) {
    const cells = [];
    for (const [, foreground, background, blink, text] of row.matchAll(
      /<span class="f(\d+) b(\d+)( blink)?">(.*?)<\/span>/g)) {
      const attribute = (blink ? 128 : 0) | Number(background) << 4 | Number(foreground);
      for (const glyph of unescapeHtml(text)) cells.push([glyph, attribute]);
    }
    rows.push(cells);
  }
  const [, row, column] = html.match(/data-row="(\d+)" data-column="(\d+)"/);
  const rawAttributes = Array.from({ length: raw.length / 2 }, (_, i) => raw[2 * i + 1]);
  return { rows, cursor: [Number(row), Number(column)], rawAttributes };
}

// One key of a script as the key-script token `shot` takes and the key playwright presses.
const kNamedKeys = {
  PgDn: "PageDown", PgUp: "PageUp", Up: "ArrowUp", Down: "ArrowDown", Left: "ArrowLeft",
  Right: "ArrowRight", Home: "Home", End: "End", Esc: "Escape", Enter: "Enter", Backspace: "Backspace",
};

// ["PgDn", "Down*3", "F2", "Alt+1", "t", { type: "some text" }] to one step per key.
// A step may also be { press, token }: a key of the page that stands in for the PC keys of token.
export function scriptSteps(script) {
  const steps = [];
  for (const item of script) {
    if (typeof item === "object" && item.press !== undefined) {
      steps.push({ token: item.token, press: item.press });
      continue;
    }
    if (typeof item === "object") {
      for (const character of item.type) {
        const quoted = character === '"' || character === "\\" ? "\\" + character : character;
        steps.push({ token: `"${quoted}"`, press: character });
      }
      continue;
    }
    const [name, times] = item.split("*");
    for (let i = 0; i < Number(times ?? 1); ++i) {
      let press = kNamedKeys[name] ?? name;
      let token = name;
      // The page's Alt+1..Alt+0 stand in for F1..F10; in a key script Alt+1 is the PC's own.
      if (/^Alt\+\d$/.test(name)) {
        press = "Alt+Digit" + name.slice(4);
        token = name.slice(4) === "0" ? "F10" : "F" + name.slice(4);
      }
      if (/^Ctrl\+[A-Z]$/.test(name)) press = "Control+Key" + name.slice(5);
      steps.push({ token, press });
    }
  }
  return steps;
}
