// The hand-written screens of tests/screens/expected_screens.txt, held against the web page: each
// case's document made into an image and a page, its keys pressed in the browser, and the window
// rows, the status row's Row and Col and the listed cells' colours read back from the page.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { launchBrowser, makeImage, makePage, openPage, pressKey, readScreen, scratchFolder, scriptSteps,
         untilKeyWaits } from "./harness.mjs";

const casesFile = join(import.meta.dirname, "..", "screens", "expected_screens.txt");

function expandBytes(text) {
  return text.replace(/\\\\|\\x([0-9A-Fa-f]{2})|<(\d+)\*(.)>/g, (whole, hex, count, character) =>
    whole === "\\\\" ? "\\" : hex ? String.fromCharCode(parseInt(hex, 16)) : character.repeat(Number(count)));
}

function readCases() {
  const cases = [];
  let current;
  readFileSync(casesFile, "latin1").split("\n").forEach((line, index) => {
    if (line === "" || line.startsWith("#")) return;
    const space = line.indexOf(" ");
    const word = space < 0 ? line : line.slice(0, space);
    const rest = space < 0 ? "" : line.slice(space + 1);
    const numbers = rest.split(" ").map(Number);
    if (word === "case") {
      current = { name: rest, line: index + 1, lines: [], keys: "", rows: new Array(25).fill(""), status: "",
                  colours: [], hostOnly: false };
    } else if (word === "text") {
      current.lines.push(expandBytes(rest));
    } else if (word === "numbered") {
      for (let n = numbers[0]; n <= numbers[1]; ++n) current.lines.push(`Line ${n}`);
    } else if (word === "keys") {
      current.keys = rest;
    } else if (word === "row") {
      const after = rest.indexOf(" ");
      current.rows[Number(after < 0 ? rest : rest.slice(0, after))] = after < 0 ? "" : expandBytes(rest.slice(after + 1));
    } else if (word === "rows") {
      for (let n = numbers[1], row = numbers[0]; n <= numbers[2]; ++n) current.rows[row++] = `Line ${n}`;
    } else if (word === "status") {
      current.status = rest;
    } else if (word === "attr") {
      current.colours.push({ row: numbers[0], column: numbers[1], attribute: parseInt(rest.split(" ")[2], 16) });
    } else if (word === "engines") {
      current.hostOnly = rest === "host";
    } else if (word === "end") {
      cases.push(current);
    } else {
      throw new Error(`${casesFile}:${index + 1}: unknown word ${word}`);
    }
  });
  return cases;
}

// A key script's tokens as the harness's steps: quoted text typed, every other token one key.
function stepsOf(script) {
  const items = [];
  for (const [, quoted, token] of script.matchAll(/"((?:\\.|[^"\\])*)"|(\S+)/g))
    items.push(quoted !== undefined ? { type: quoted.replace(/\\(.)/g, "$1") } : token);
  return scriptSteps(items);
}

const folder = scratchFolder();
let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

test("the page shows what the rules say", async (t) => {
  // The host-only cases hold images that make keeps from being made.
  for (const expected of readCases().filter((c) => !c.hostOnly)) {
    await t.test(`${casesFile}:${expected.line}: ${expected.name}`, async () => {
      const image = makeImage(folder, `CASE${expected.line}`, expected.lines.join("\n") + "\n",
                              ["--input", "markup", "--encoding", "cp437"]);
      const { context, page, errors } = await openPage(browser, makePage(folder, image));
      try {
        await untilKeyWaits(page, 1);
        for (const step of stepsOf(expected.keys)) await pressKey(page, step.press);
        const { rows } = await readScreen(page);
        const text = (row) => rows[row].map(([glyph]) => glyph).join("");
        for (let row = 1; row <= 23; ++row) assert.equal(text(row), expected.rows[row].padEnd(80, " "), `row ${row}`);
        if (expected.status) {
          const status = text(24);
          assert.equal(status.slice(status.indexOf("Row="), status.indexOf("Row=") + expected.status.length),
                       expected.status);
        }
        for (const { row, column, attribute } of expected.colours)
          assert.equal(rows[row][column][1], attribute, `attribute at row ${row}, column ${column}`);
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    });
  }
});
