// The page's glue around the engine (the viewer compiled to WebAssembly): keyboard events in,
// rows of cells out to the DOM, downloads and the print dialog. It draws nothing on its own.
(function () {
  "use strict";
  const kRows = 25;
  const kColumns = 80;
  const kCellWidth = 9;
  const kCellHeight = 16;

  const screen = document.getElementById("screen");
  const cursor = document.getElementById("cursor");
  const printout = document.getElementById("printout");
  const rows = Array.from(screen.querySelectorAll(".row"));

  function bytesOf(id) {
    const text = document.getElementById(id).textContent.trim();
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  // The largest whole multiple of the font's 16 px whose 720x400 screen fits the window: a
  // fraction would blur the glyphs and bring colours the PC never had.
  function fitToWindow() {
    const scale = Math.max(1, Math.floor(Math.min(window.innerWidth / (kColumns * kCellWidth),
                                                  window.innerHeight / (kRows * kCellHeight))));
    screen.style.setProperty("--cell-scale", String(scale));
  }

  // Keys wait here until the engine asks; a key pressed while it works is not lost.
  const keys = [];
  let keyWaiter = null;
  let restartWaiter = null;
  let waits = 0;

  // Each wait for a key is counted and marked in the performance timeline, so that tests and
  // benchmarks can tell when the engine has handled a key.
  function countWait() {
    screen.dataset.waits = String(++waits);
    performance.mark("selfview-key-wait");
  }

  const page = {
    image: bytesOf("image"),
    nextKey() {
      countWait();
      if (keys.length > 0) return Promise.resolve(keys.shift());
      return new Promise((resolve) => { keyWaiter = resolve; });
    },
    nextRestart() {
      keys.length = 0;
      screen.classList.add("ended");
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
      cursor.style.setProperty("--cursor-row", String(row));
      cursor.style.setProperty("--cursor-column", String(column));
    },
    download(name, bytes) {
      const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
      const link = document.createElement("a");
      link.href = url;
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(url), 60000);
    },
    print(text) {
      printout.textContent = text;
      window.print();
    },
    fail(message) {
      rows[0].textContent = message;
    },
  };

  function restart() {
    const resolve = restartWaiter;
    restartWaiter = null;
    screen.classList.remove("ended");
    resolve();
  }

  let engine = null;
  const kEventTextBytes = 32;
  const encoder = new TextEncoder();
  document.addEventListener("keydown", (event) => {
    // Ctrl and the command key stay the browser's: copy, find, print, close.
    if (engine === null || event.metaKey || (event.ctrlKey && !event.altKey)) return;
    const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0);
    // Not ccall: the engine is asleep in its key wait, and ccall would take this for the wake-up.
    const text = engine._selfview_eventText();
    engine.HEAPU8.fill(0, text, text + 2 * kEventTextBytes);
    encoder.encodeInto(event.key, engine.HEAPU8.subarray(text, text + kEventTextBytes - 1));
    encoder.encodeInto(event.code,
                       engine.HEAPU8.subarray(text + kEventTextBytes, text + 2 * kEventTextBytes - 1));
    const key = engine._selfview_keyOfEvent(modifiers);
    if (key < 0) return;
    event.preventDefault();
    if (restartWaiter !== null) {
      restart();
    } else if (keyWaiter !== null) {
      const resolve = keyWaiter;
      keyWaiter = null;
      resolve(key);
    } else {
      keys.push(key);
    }
  });
  document.addEventListener("click", () => {
    if (restartWaiter !== null) restart();
  });

  window.addEventListener("resize", fitToWindow);
  fitToWindow();
  screen.focus();

  // The first frame waits for the font, so that it is never drawn in another.
  document.fonts.load('16px "Px437 IBM VGA9"').finally(() => createSelfviewEngine({
    page: page,
    wasmBinary: bytesOf("engine"),
    print: () => {},
    printErr: () => {},
  }).then((instance) => { engine = instance; }));
})();
