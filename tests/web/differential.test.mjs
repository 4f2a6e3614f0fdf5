// The page against `shot`: the same engine, so after every key of a script the page's 2,000 cells,
// their attributes and the cursor are exactly those shot gives for the keys so far.
import assert from "node:assert/strict";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { docsFolder, launchBrowser, makeImage, makePage, openPage, pressKey, readScreen, scratchFolder,
         scriptSteps, shotScreen, untilKeyWaits } from "./harness.mjs";

const folder = scratchFolder();

function lines(count, line) {
  return Array.from({ length: count }, (_, i) => line(i)).join("\r\n") + "\r\n";
}

const documents = {
  markup: makeImage(folder, "MARKUP",
    "~1EYellow on blue ~~ a tilde~07 grey\r\n~8Cblinking red~07 and ~F0 blink on grey ~07\r\n" +
    "carried ~4Fcolour\r\nto the next line\r\n~07" + "x".repeat(78) + "~2E late escape\r\n" +
    "~ZZ not an escape, ~1 dropped tilde, <&> kept\r\n" + lines(40, (i) => `line ${i} ~0${(i % 7) + 1}colour`)),
  bookmarks: makeImage(folder, "BOOKMARKS",
    lines(120, (i) => (i % 30 === 10 ? `~#${(i / 30 + 1) | 0}` : "") + `line ${i} of the bookmarks`) +
    "~#0the last bookmark\r\n"),
  long: makeImage(folder, "LONG",
    lines(30, (i) => `${i} `.padEnd(70, ".") + "~1F" + "wide ".repeat(40) + "~07 end " + i)),
  demo: join(docsFolder, "DEMO.EXE"),
  manual: join(docsFolder, "MANUAL.EXE"),
};

const scripts = {
  paging: ["PgDn", "PgDn", "PgUp", "End", "Up*2", "Home", "Down*3"],
  sideways: ["Right*3", "Down", "Left", "End", "Right*2", "Home", "Left"],
  found: ["f", { type: "line" }, "Enter", "c", "c", "PgDn"],
  notFound: ["f", { type: "zq~x" }, "Backspace", { type: "!" }, "Enter", "c"],
  bookmarks: ["F2", "F1", "Alt+3", "F10", "Alt+0", "F9"],
  // Ctrl+A selects the page's text, after which Ctrl+C copies it: the browser's, so it comes last but one.
  chords: ["Ctrl+C", "Down", "Ctrl+F", { type: "line" }, "Enter", "Ctrl+D", "Ctrl+A", "Ctrl+T", "Esc", "Enter"],
  // The host's keys, against the PC keys a key script names for them (d and u, half a window, have
  // none: a full redraw where Down*11 scrolls row by row, in other colours).
  pager: [{ press: "Space", token: "PgDn" }, { press: "Space", token: "PgDn" }, { press: "b", token: "PgUp" },
          { press: "j", token: "Down" }, { press: "Enter", token: "Down" }, { press: "k", token: "Up" },
          { press: "Shift+G", token: "End" },
          { press: "g", token: "Home" }, { press: ">", token: "End" }, { press: "<", token: "Home" },
          { press: "/", token: "F" }, { type: "line" }, "Enter", { press: "n", token: "C" }],
  write: ["t", { type: "nul" }, "Enter", "t", { type: "A/B.TXT" }, "Enter", "Down", "t", "Enter"],
};

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

// The documents at once, each script in a browser context of its own; one document's scripts in turn.
describe("page equals shot after every key", { concurrency: true }, () => {
  for (const [documentName, image] of Object.entries(documents)) {
    test(documentName, async (t) => {
      const pagePath = makePage(folder, image);
      for (const [scriptName, script] of Object.entries(scripts)) {
        await t.test(scriptName, async () => {
          const { context, page, requests, errors } = await openPage(browser, pagePath);
          try {
            await untilKeyWaits(page, 1);
            const steps = scriptSteps(script);
            const compare = async (count) => {
              const keys = steps.slice(0, count).map((step) => step.token).join(" ");
              const shown = await readScreen(page);
              const shot = await shotScreen(image, keys, folder);
              const where = `after "${keys}"`;
              assert.deepEqual(shown.cursor, shot.cursor, `cursor ${where}`);
              assert.deepEqual(shown.rows, shot.rows, `cells ${where}`);
              assert.deepEqual(shown.rows.flat().map(([, attribute]) => attribute), shot.rawAttributes,
                               `attributes against the raw screen ${where}`);
            };
            await compare(0);
            for (let count = 1; count <= steps.length; ++count) {
              await pressKey(page, steps[count - 1].press);
              await compare(count);
            }
            assert.deepEqual(errors, []);
            assert.deepEqual(requests, []);
          } finally {
            await context.close();
          }
        });
      }
    });
  }
});
