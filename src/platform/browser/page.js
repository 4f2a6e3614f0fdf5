// The page's glue around the engine (the viewer compiled to WebAssembly): keyboard, touch and
// wheel in; the engine's picture of the screen out to a canvas in device pixels, its rows to the
// text that screen readers, copying and selection read; downloads and the print dialog.
(function () {
  "use strict";
  const kRows = 25;
  const kColumns = 80;
  const kCellWidth = 9;
  const kCellHeight = 16;
  const kCursorFirstLine = 14;
  const kScaleSetting = "selfview-scale";
  // A whole scale is taken while it gives at least this share of the fitting size.
  const kWholeScaleShare = 0.9;

  const screen = document.getElementById("screen");
  const rowsElement = document.getElementById("rows");
  const cursor = document.getElementById("cursor");
  const printout = document.getElementById("printout");
  const notice = document.getElementById("notice");
  const live = document.getElementById("live");
  const controls = document.getElementById("controls");
  const keybar = document.getElementById("keybar");
  const keysToggle = document.getElementById("keys-toggle");
  const scaleToggle = document.getElementById("scale-toggle");
  const entry = document.getElementById("entry");
  const rows = Array.from(screen.querySelectorAll(".row"));

  notice.classList.remove("starting");
  notice.textContent = "";

  function setting(name, fallback) {
    try { return localStorage.getItem(name) ?? fallback; } catch { return fallback; }
  }
  function remember(name, value) {
    try { localStorage.setItem(name, value); } catch { /* a page from disk may have no storage */ }
  }

  function bytesOf(base64) {
    const binary = atob(base64.trim());
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  async function inflated(base64) {
    const stream = new Blob([bytesOf(base64)]).stream().pipeThrough(new DecompressionStream("deflate"));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // ---- The picture: the engine's 720x400 colour indexes, in both phases of blink, painted into
  // canvases of whole device pixels. A scale that is not whole repeats evenly spread columns and
  // rows of dots, never blends them, so every pixel is one of the 16 colours.
  let palette = new Uint32Array(16);
  let shown = null;
  let hidden = null;
  let sourceWidth = kColumns * kCellWidth;
  let sourceHeight = kRows * kCellHeight;
  // The picture with blinking text hidden, that text alone, and the cursor: three layers of one
  // size and place, so that they cover the same device pixels; the last two blink by opacity.
  const base = document.createElement("canvas");
  const blinkLayer = document.createElement("canvas");
  const cursorLayer = document.createElement("canvas");
  base.id = "picture";
  blinkLayer.id = "blink-layer";
  cursorLayer.id = "cursor-layer";
  for (const canvas of [base, blinkLayer, cursorLayer]) canvas.setAttribute("aria-hidden", "true");
  let scaleMode = setting(kScaleSetting, "fit") === "sharp" ? "sharp" : "fit";
  let size = { width: 0, height: 0 };

  // The size of the screen in device pixels for the room there is. A size that is not a whole
  // scale is also a whole number of CSS pixels (`step` device pixels at a time), which no browser
  // rounds to another size.
  function chooseSize(roomWidth, roomHeight, step) {
    const fitting = Math.min(roomWidth / sourceWidth, roomHeight / sourceHeight);
    const whole = Math.max(1, Math.floor(fitting));
    if (scaleMode === "sharp" || whole / fitting >= kWholeScaleShare) {
      return { width: sourceWidth * whole, height: sourceHeight * whole };
    }
    const down = (pixels) => Math.max(step, Math.floor(pixels / step) * step);
    const height = down(Math.min(roomHeight, roomWidth * sourceHeight / sourceWidth));
    return { width: down(height * sourceWidth / sourceHeight), height };
  }

  // Which source dot each device pixel of a line of `to` pixels shows.
  function dotMap(to, from) {
    const map = new Int32Array(to);
    for (let i = 0; i < to; ++i) map[i] = Math.floor(i * from / to);
    return map;
  }

  // The first device pixel that shows source dot `dot`.
  function firstPixel(dot, to, from) {
    return Math.ceil(dot * to / from);
  }

  // Paints `canvas` from the dots: each dot's colour, or, for the blink layer, the colour of the
  // dots that blink and nothing where the two phases agree.
  function paintLayer(canvas, blinking) {
    const { width, height } = canvas;
    const context = canvas.getContext("2d");
    const image = context.createImageData(width, height);
    const out = new Uint32Array(image.data.buffer);
    const columns = dotMap(width, sourceWidth);
    const lines = dotMap(height, sourceHeight);
    for (let y = 0; y < height; ++y) {
      const at = y * width;
      if (y > 0 && lines[y] === lines[y - 1]) {
        out.copyWithin(at, at - width, at);
        continue;
      }
      const from = lines[y] * sourceWidth;
      if (blinking) {
        for (let x = 0; x < width; ++x) {
          const dot = from + columns[x];
          const colour = shown[dot];
          out[at + x] = colour === hidden[dot] ? 0 : palette[colour];
        }
      } else {
        for (let x = 0; x < width; ++x) out[at + x] = palette[hidden[from + columns[x]]];
      }
    }
    context.putImageData(image, 0, 0);
  }

  function hasBlink() {
    for (let i = 0; i < shown.length; ++i) if (shown[i] !== hidden[i]) return true;
    return false;
  }

  function paint() {
    if (shown === null || size.width === 0) return;
    paintLayer(base, false);
    const blinking = hasBlink();
    blinkLayer.hidden = !blinking;
    if (blinking) paintLayer(blinkLayer, true);
  }

  function resizeLayers(width, height) {
    if (width === size.width && height === size.height) return;
    for (const canvas of [base, blinkLayer, cursorLayer]) {
      canvas.width = width;
      canvas.height = height;
    }
    size = { width, height };
    paint();
    placeCursorBox();
  }

  // The browser may round the screen's box to a device pixel more or less than asked; the
  // layers then take the size it really covers, so that it never stretches them. (An emulated
  // display reports its CSS pixels here, which are no guide.)
  if (typeof ResizeObserver === "function") {
    new ResizeObserver((entries) => {
      const box = entries[0].devicePixelContentBoxSize?.[0];
      if (box && Math.abs(box.inlineSize - size.width) <= 2 && Math.abs(box.blockSize - size.height) <= 2) {
        resizeLayers(box.inlineSize, box.blockSize);
      }
    }).observe(base, { box: "device-pixel-content-box" });
  }

  // The smallest number of device pixels that is also a whole number of CSS pixels, so that
  // the screen starts where the browser cannot round it to another device pixel.
  function alignedStep(ratio) {
    for (let css = 1; css <= 16; ++css) {
      const device = css * ratio;
      if (Math.abs(device - Math.round(device)) < 1e-6) return Math.round(device);
    }
    return 1;
  }

  // The screen, the line of notices and the key bar, laid out so that the screen starts on a
  // device pixel and covers whole ones.
  function layout() {
    if (shown === null) return;
    const ratio = window.devicePixelRatio || 1;
    const below = controls.offsetHeight;
    const roomWidth = Math.floor(document.documentElement.clientWidth * ratio);
    const roomHeight = Math.floor(Math.max(1, document.documentElement.clientHeight - below) * ratio);
    const step = alignedStep(ratio);
    const chosen = chooseSize(roomWidth, roomHeight, step);
    const left = Math.max(0, Math.floor((roomWidth - chosen.width) / 2 / step) * step);
    screen.style.width = chosen.width / ratio + "px";
    screen.style.height = chosen.height / ratio + "px";
    screen.style.marginLeft = left / ratio + "px";
    // The screen at the top, the room left over below it: the controls stay at the bottom,
    // within reach of a thumb.
    screen.style.marginBottom = Math.max(0, roomHeight - chosen.height) / ratio + "px";
    resizeLayers(chosen.width, chosen.height);
    // The text over the picture, cell on cell, so that a selection covers what it shows.
    const cellHeight = chosen.height / ratio / kRows;
    rowsElement.style.fontSize = cellHeight + "px";
    rowsElement.style.lineHeight = cellHeight + "px";
    for (const row of rows) row.style.height = cellHeight + "px";
    rowsElement.style.transform = "";
    const natural = rows[0].scrollWidth || 1;
    rowsElement.style.transform = `scaleX(${chosen.width / ratio / Math.max(natural, 1)})`;
    placeCursorBox();
    scaleToggle.textContent = scaleMode === "fit" ? "Fit" : "Sharp";
    scaleToggle.title = scaleMode === "fit" ? "The screen fills the window; Sharp keeps whole pixels"
                                            : "The screen keeps whole pixels; Fit fills the window";
  }

  // The PC's cursor: the last two scan lines of its cell, the whole width, in the foreground.
  let cursorAt = { row: 0, column: 0, foreground: 7 };
  function placeCursorBox() {
    const { width, height } = size;
    if (width === 0) return;
    const { row, column, foreground } = cursorAt;
    const context = cursorLayer.getContext("2d");
    context.clearRect(0, 0, width, height);
    cursorLayer.hidden = row >= kRows || column >= kColumns;
    if (cursorLayer.hidden) return;
    const x0 = firstPixel(column * kCellWidth, width, sourceWidth);
    const x1 = firstPixel((column + 1) * kCellWidth, width, sourceWidth);
    const y0 = firstPixel(row * kCellHeight + kCursorFirstLine, height, sourceHeight);
    const y1 = firstPixel((row + 1) * kCellHeight, height, sourceHeight);
    const colour = palette[foreground];
    context.fillStyle = `rgb(${colour & 255}, ${colour >> 8 & 255}, ${colour >> 16 & 255})`;
    context.fillRect(x0, y0, x1 - x0, y1 - y0);
  }

  // ---- Keys wait here until the engine asks; a key pressed while it works is not lost.
  const keys = [];
  let keyWaiter = null;
  let restartWaiter = null;
  let waits = 0;
  let statusShape = null;

  // Each wait for a key is counted and marked in the performance timeline, so that tests and
  // benchmarks can tell when the engine has handled a key.
  function countWait() {
    screen.dataset.waits = String(++waits);
    performance.mark("selfview-key-wait");
  }

  let announced = false;
  function announce(message) {
    live.textContent = "";
    live.textContent = message;
    announced = true;
  }

  // The status row is read out when it says something new (a prompt, a message), not each time
  // its row and column numbers move, nor over what the viewer has just said.
  function announceStatus() {
    const text = rows[kRows - 1].textContent.trimEnd();
    const shape = text.replace(/\d+/g, "#");
    if (statusShape !== null && shape !== statusShape && !announced) announce(text);
    statusShape = shape;
    announced = false;
  }

  // A link can open the document at a line (#line=12) or at the first line a word is on
  // (#find=word), as the viewer's find finds it.
  const fragment = /^#(line|find)=(.+)$/.exec(location.hash);
  const fragmentWord = fragment?.[1] === "find" ? decodeURIComponent(fragment[2]) : null;

  const page = {
    image: null,
    startLine: fragment?.[1] === "line" ? Math.max(0, Math.min(65535, Number(fragment[2]) - 1 || 0)) : 0,
    nextKey() {
      announceStatus();
      countWait();
      if (keys.length > 0) return Promise.resolve(keys.shift());
      return new Promise((resolve) => { keyWaiter = resolve; });
    },
    nextRestart() {
      keys.length = 0;
      screen.classList.add("ended");
      notice.textContent = "The viewer has ended. Press a key or tap to read again.";
      announce(notice.textContent);
      countWait();
      return new Promise((resolve) => { restartWaiter = resolve; });
    },
    drawRow(row, html) {
      rows[row].innerHTML = html;
    },
    placeCursor(row, column, foreground) {
      cursor.className = "cursor f" + foreground;
      cursor.dataset.row = String(row);
      cursor.dataset.column = String(column);
      cursorAt = { row, column, foreground };
      placeCursorBox();
    },
    setPalette(rgb) {
      const bytes = new Uint8Array(4);
      const view = new Uint32Array(bytes.buffer);
      palette = new Uint32Array(16);
      for (let i = 0; i < 16; ++i) {
        bytes.set([rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], 255]);
        palette[i] = view[0];
      }
    },
    paint(shownDots, hiddenDots, width, height) {
      performance.mark("selfview-paint");
      const first = shown === null;
      shown = shownDots;
      hidden = hiddenDots;
      sourceWidth = width;
      sourceHeight = height;
      if (first) {
        screen.prepend(base, blinkLayer, cursorLayer);
        screen.classList.add("painted");
        layout();
      } else {
        paint();
      }
    },
    setText(text) {
      printout.textContent = text;
    },
    announce,
    download(name, bytes, type = "application/octet-stream") {
      const url = URL.createObjectURL(new Blob([bytes], { type }));
      const link = document.createElement("a");
      link.href = url;
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(url), 60000);
    },
    print() {
      window.print();
    },
    fail(message) {
      notice.textContent = "The viewer could not start: " + message;
    },
  };

  function restart() {
    const resolve = restartWaiter;
    restartWaiter = null;
    screen.classList.remove("ended");
    notice.textContent = "";
    resolve();
  }

  // A key for the engine: a restart after Esc, the key the engine waits for, or one for later.
  function give(key) {
    if (restartWaiter !== null) {
      restart();
    } else if (keyWaiter !== null) {
      const resolve = keyWaiter;
      keyWaiter = null;
      resolve(key);
    } else {
      keys.push(key);
    }
  }

  let engine = null;
  const kEventTextBytes = 32;
  const encoder = new TextEncoder();

  // Not ccall: the engine is asleep in its key wait, and ccall would take this for the wake-up.
  function writeEventText(first, second = "") {
    const text = engine._selfview_eventText();
    engine.HEAPU8.fill(0, text, text + 2 * kEventTextBytes);
    encoder.encodeInto(first, engine.HEAPU8.subarray(text, text + kEventTextBytes - 1));
    encoder.encodeInto(second, engine.HEAPU8.subarray(text + kEventTextBytes, text + 2 * kEventTextBytes - 1));
  }

  function keyNamed(name) {
    writeEventText(name);
    return engine._selfview_keyOfName();
  }

  function modifiersOf(event) {
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0);
  }

  function hasSelection() {
    const selection = window.getSelection();
    return selection !== null && !selection.isCollapsed && selection.toString() !== "";
  }

  document.addEventListener("keydown", (event) => {
    if (engine === null || event.metaKey || event.isComposing) return;
    // Tab moves the focus on; the key bar's own controls answer their keys themselves.
    if (event.key === "Tab") return;
    const target = event.target;
    if (target !== entry && target instanceof Element && target.closest("button, summary, a, details")) return;
    // With a selection, Ctrl+C copies it.
    if (event.ctrlKey && (event.code === "KeyC" || event.code === "Insert") && hasSelection()) return;
    writeEventText(event.key, event.code);
    const modifiers = modifiersOf(event);
    const key = engine._selfview_keyOfEvent(modifiers);
    if (key < 0) return;
    // Characters typed into the hidden entry come through its input events.
    if (target === entry && event.key.length === 1 && !event.ctrlKey && !event.altKey) return;
    if (engine._selfview_takesKey(key, modifiers)) event.preventDefault();
    give(key);
  });

  // ---- The device's keyboard for Find and Write: a hidden input whose typing goes into the
  // viewer's own entry.
  entry.addEventListener("input", () => {
    const text = entry.value;
    entry.value = "";
    if (engine === null) return;
    for (const character of text) {
      writeEventText(character, "");
      const key = engine._selfview_keyOfEvent(0);
      if (key >= 0) give(key);
    }
  });
  entry.addEventListener("beforeinput", (event) => {
    if (engine === null) return;
    if (event.inputType === "deleteContentBackward") {
      event.preventDefault();
      give(keyNamed("Backspace"));
    } else if (event.inputType === "insertLineBreak" || event.inputType === "insertParagraph") {
      event.preventDefault();
      give(keyNamed("Enter"));
    }
  });

  function typeFind(word) {
    give(keyNamed("f"));
    for (const character of word) {
      writeEventText(character, "");
      const key = engine._selfview_keyOfEvent(0);
      if (key >= 0) give(key);
    }
    give(keyNamed("Enter"));
  }

  function openKeyboard() {
    entry.value = "";
    entry.focus({ preventScroll: true });
  }

  // ---- The key bar: on touch screens at once, elsewhere behind its toggle.
  function showKeybar(show) {
    keybar.hidden = !show;
    keysToggle.setAttribute("aria-expanded", String(show));
    layout();
  }
  keysToggle.hidden = false;
  scaleToggle.hidden = false;
  keysToggle.addEventListener("click", () => showKeybar(keybar.hidden));
  scaleToggle.addEventListener("click", () => {
    scaleMode = scaleMode === "fit" ? "sharp" : "fit";
    remember(kScaleSetting, scaleMode);
    layout();
  });
  keybar.addEventListener("click", (event) => {
    const button = event.target instanceof Element ? event.target.closest("button") : null;
    if (button === null || engine === null) return;
    for (const menu of keybar.querySelectorAll("details[open]")) menu.open = false;
    if (button.id === "download-text") {
      const name = (document.title.replace(/[^A-Za-z0-9._ -]+/g, "").trim().replace(/ +/g, "_") || "document") + ".txt";
      page.download(name, printout.textContent, "text/plain;charset=utf-8");
      return;
    }
    const key = keyNamed(button.dataset.key);
    if (key < 0) return;
    give(key);
    if (button.dataset.entry !== undefined) openKeyboard();
    else screen.focus({ preventScroll: true });
  });
  if (window.matchMedia("(pointer: coarse)").matches) showKeybar(true);

  // ---- Wheel, swipe and fling.
  const kWheelLines = 3;
  let wheelRest = 0;
  screen.addEventListener("wheel", (event) => {
    if (engine === null || event.ctrlKey) return;
    event.preventDefault();
    const pixels = event.deltaMode === 1 ? event.deltaY * 40 : event.deltaMode === 2 ? event.deltaY * 800 : event.deltaY;
    wheelRest += pixels;
    // A notch is about 100 pixels in every browser; a touchpad sends less, and adds up.
    const notches = Math.trunc(wheelRest / 100);
    if (notches === 0) return;
    wheelRest -= notches * 100;
    const key = keyNamed(notches > 0 ? "Down" : "Up");
    for (let i = 0; i < Math.abs(notches) * kWheelLines; ++i) give(key);
  }, { passive: false });

  // The rows under the finger are redrawn as it moves, which takes the touched node out of the
  // document: its moves then come to that node alone, so they are listened for there.
  let touch = null;
  screen.addEventListener("touchstart", (event) => {
    if (event.touches.length !== 1) { touch = null; return; }
    const { clientY } = event.touches[0];
    touch = { startY: clientY, moved: 0, samples: [{ y: clientY, time: event.timeStamp }] };
    const target = event.target;
    const finish = (ended) => {
      target.removeEventListener("touchmove", touchMoved);
      target.removeEventListener("touchend", touchEnded);
      target.removeEventListener("touchcancel", touchCancelled);
      if (ended !== null) touchEnd(ended);
    };
    const touchEnded = (ended) => finish(ended);
    const touchCancelled = () => { touch = null; finish(null); };
    target.addEventListener("touchmove", touchMoved, { passive: false });
    target.addEventListener("touchend", touchEnded);
    target.addEventListener("touchcancel", touchCancelled);
  }, { passive: true });
  function touchMoved(event) {
    if (touch === null || engine === null) return;
    event.preventDefault();
    const y = event.touches[0].clientY;
    const cell = screen.getBoundingClientRect().height / kRows;
    touch.samples.push({ y, time: event.timeStamp });
    if (touch.samples.length > 5) touch.samples.shift();
    // A finger moving up brings the lines below: Down, one row per cell height.
    const rowsMoved = Math.trunc((touch.startY - y) / cell) - touch.moved;
    if (rowsMoved !== 0) {
      const key = keyNamed(rowsMoved > 0 ? "Down" : "Up");
      for (let i = 0; i < Math.abs(rowsMoved); ++i) give(key);
      touch.moved += rowsMoved;
    }
  }
  function touchEnd(event) {
    if (touch === null || engine === null) return;
    const samples = touch.samples;
    touch = null;
    if (samples.length < 2) return;
    const first = samples[0];
    const last = samples[samples.length - 1];
    const speed = (first.y - last.y) / Math.max(1, last.time - first.time);  // CSS px per ms
    // A quick flick pages, as PgDn and PgUp do.
    if (Math.abs(speed) > 1 && event.timeStamp - last.time < 100) give(keyNamed(speed > 0 ? "PgDn" : "PgUp"));
  }

  document.addEventListener("click", (event) => {
    if (restartWaiter !== null && !(event.target instanceof Element && event.target.closest("button, details"))) restart();
  });

  // ---- Copying gives the rows as they read, without their trailing blanks.
  document.addEventListener("copy", (event) => {
    const selection = window.getSelection();
    if (selection === null || !screen.contains(selection.anchorNode)) return;
    const text = selection.toString().split("\n").map((line) => line.trimEnd()).join("\n");
    event.clipboardData.setData("text/plain", text);
    event.preventDefault();
  });

  window.addEventListener("resize", layout);
  screen.focus({ preventScroll: true });

  // A start that fails says so in one line instead of leaving a still screen.
  (async () => {
    performance.mark("selfview-glue");
    page.image = await inflated(document.getElementById("image").textContent);
    // A page of its own holds the WebAssembly; the pages of a site share the script that sets it.
    const wasmBinary = await inflated(document.getElementById("engine")?.textContent ?? self.selfviewEngineWasm);
    performance.mark("selfview-inflated");
    engine = await createSelfviewEngine({ page, wasmBinary, print: () => {}, printErr: () => {} });
    if (fragmentWord !== null) typeFind(fragmentWord);
  })().catch((error) => page.fail(String(error && error.message ? error.message : error)));
})();
