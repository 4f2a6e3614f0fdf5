// The interactive page's screen as the reader's display shows it: at every device scale factor
// the pixels are shot's picture, scaled by whole device pixels or, where only a fraction fits,
// with evenly spread repeated columns and rows; never a colour outside the 16. The screen fills
// the window, and a phone held sideways shows all 25 rows.
import assert from "node:assert/strict";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { docsFolder, launchBrowser, makePage, openPage, scratchFolder, selfview, untilKeyWaits } from "./harness.mjs";

const folder = scratchFolder();
const demo = join(docsFolder, "DEMO.EXE");
const demoPage = makePage(folder, demo);
const reference = selfview(["shot", demo, "--keys", "", "--format", "png"]).toString("base64");

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

// The screen's device pixels from a screenshot of the window, against shot's 720x400 picture
// mapped onto them (device pixel i shows dot floor(i * 720 / width)), in a page of its own.
async function compareWithShot(screenshot, rect, wholeScale, palette) {
  const decoder = await browser.newPage();
  try {
    return await decoder.evaluate(async ({ shown, expected, rect, wholeScale, colours16 }) => {
      const pixels = async (base64) => {
        const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
        const context = new OffscreenCanvas(bitmap.width, bitmap.height).getContext("2d");
        context.drawImage(bitmap, 0, 0);
        return { width: bitmap.width, data: context.getImageData(0, 0, bitmap.width, bitmap.height).data };
      };
      const window = await pixels(shown);
      const dots = await pixels(expected);
      const palette = new Set(colours16);
      const colour = (data, at) => data[at] << 16 | data[at + 1] << 8 | data[at + 2];
      const colours = new Set();
      let wrong = 0;
      let firstWrong = null;
      for (let y = 0; y < rect.height; ++y) {
        const dotY = Math.floor(y * 400 / rect.height);
        for (let x = 0; x < rect.width; ++x) {
          const shownColour = colour(window.data, ((rect.y + y) * window.width + rect.x + x) * 4);
          colours.add(shownColour);
          const dotX = Math.floor(x * 720 / rect.width);
          if (shownColour !== colour(dots.data, (dotY * dots.width + dotX) * 4)) {
            ++wrong;
            firstWrong ??= [x, y];
          }
        }
      }
      return { colours: colours.size, foreign: [...colours].filter((c) => !palette.has(c)).length, wrong, firstWrong,
               wholeScaleFits: wholeScale === null || (rect.width === 720 * wholeScale && rect.height === 400 * wholeScale) };
    }, { shown: screenshot.toString("base64"), expected: reference, rect, wholeScale, colours16: palette });
  } finally {
    await decoder.close();
  }
}

// The 16 colours as 0xRRGGBB, from the page's own stylesheet (the .f0 to .f15 classes).
async function pagePalette(page) {
  return page.evaluate(() => Array.from({ length: 16 }, (_, colour) => {
    const probe = document.createElement("span");
    probe.className = `f${colour}`;
    document.body.append(probe);
    const css = getComputedStyle(probe).getPropertyValue("--fg").trim();
    probe.remove();
    return /^#[0-9a-f]{6}$/.test(css) ? parseInt(css.slice(1), 16) : css;
  }));
}

// The screen element's place in device pixels, and what the page chose.
async function screenRect(page) {
  return page.evaluate(async () => {
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const ratio = window.devicePixelRatio;
    const box = document.getElementById("screen").getBoundingClientRect();
    const canvas = document.getElementById("picture");
    return { x: Math.round(box.x * ratio), y: Math.round(box.y * ratio), width: canvas.width, height: canvas.height,
             cssWidth: box.width, bottom: box.bottom, innerHeight: window.innerHeight };
  });
}

describe("the screen at each device scale factor in a 1280x657 window", { concurrency: 3 }, () => {
  for (const scaleFactor of [1, 1.25, 1.5, 1.75, 2, 2.25, 3]) {
    test(`device scale factor ${scaleFactor}`, async () => {
      const { context, page, errors } = await openPage(browser, demoPage, {
        viewport: { width: 1280, height: 657 }, deviceScaleFactor: scaleFactor });
      try {
        await untilKeyWaits(page, 1);
        const rect = await screenRect(page);
        assert.ok(rect.cssWidth >= 1000, `the screen is ${rect.cssWidth} CSS pixels wide`);
        const whole = rect.width % 720 === 0 ? rect.width / 720 : null;
        const screenshot = await page.screenshot({ animations: "disabled" });
        const palette = await pagePalette(page);
        assert.equal(new Set(palette).size, 16, `the page's colours: ${palette}`);
        const compared = await compareWithShot(screenshot, rect, whole, palette);
        assert.equal(compared.foreign, 0, `${compared.colours} colours`);
        assert.ok(compared.colours <= 16);
        assert.ok(compared.wholeScaleFits);
        assert.equal(compared.wrong, 0, `pixels unlike shot's, the first at ${compared.firstWrong}`);
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    });
  }
});

test("Sharp keeps whole device pixels, is remembered, and a phone held sideways shows every row", async () => {
  const { context, page } = await openPage(browser, demoPage, {
    viewport: { width: 1280, height: 657 }, deviceScaleFactor: 1.5 });
  try {
    await untilKeyWaits(page, 1);
    assert.notEqual((await screenRect(page)).width % 720, 0, "Fit takes a fraction here");
    await page.click("#scale-toggle");
    const sharp = await screenRect(page);
    assert.equal(sharp.width, 1440, "Sharp: the largest whole scale that fits");
    assert.equal(await page.textContent("#scale-toggle"), "Sharp");
    await page.reload();
    await untilKeyWaits(page, 1);
    assert.equal((await screenRect(page)).width, 1440, "remembered");
  } finally {
    await context.close();
  }
  for (const viewport of [{ width: 844, height: 390 }, { width: 390, height: 844 }]) {
    const phone = await openPage(browser, demoPage, { viewport, deviceScaleFactor: 3, hasTouch: true, isMobile: true });
    try {
      await untilKeyWaits(phone.page, 1);
      const rect = await screenRect(phone.page);
      assert.ok(rect.bottom <= rect.innerHeight, `the status row is on screen in ${viewport.width}x${viewport.height}`);
      assert.equal(await phone.page.isVisible("#keybar"), true, "a touch screen gets the key bar");
      const screenshot = await phone.page.screenshot({ animations: "disabled" });
      const compared = await compareWithShot(screenshot, rect, null, await pagePalette(phone.page));
      assert.equal(compared.foreign, 0);
      assert.equal(compared.wrong, 0);
    } finally {
      await phone.context.close();
    }
  }
});
