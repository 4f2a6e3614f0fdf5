// The search of a site's index page. Its index is scripts made with the site, each handing its
// data to selfviewSearchTake(key, data): search/documents.js (the documents, the names of the
// shards, and the rules the words were read by: each byte's glyph, the viewer's case folding,
// which bytes make words), search/wHEX.js (the words that start with the bytes HEX and the lines
// they stand on) and d/PAGE.lines.js (a document's lines as the viewer shows them). Each is
// loaded by <script src> the first time a query needs it: a page opened from disk may load
// scripts but not fetch files.
//
// A query finds the lines that hold every word of it, each as the start of a word on the line,
// with case folded as the viewer's find folds it.
"use strict";
(() => {
  const kResultsAtOnce = 50;
  const kContextCharacters = 160;  // a longer line is shown around its first hit
  const kLineNumbers = 65536;      // a document has fewer lines than this
  const kShortWord = 4;
  const kTypingPauseMs = 150;

  const section = document.getElementById("search");
  const field = document.getElementById("search-field");
  const status = document.getElementById("search-status");
  const list = document.getElementById("search-results");
  const more = document.getElementById("search-more");
  if (!section || !field) return;
  section.hidden = false;

  // Each file is asked for with the index's version, so a browser's cache keeps no file of an
  // index made before.
  const version = `?v=${section.dataset.version ?? ""}`;
  const taken = new Map();
  const loading = new Map();
  window.selfviewSearchTake = (key, data) => { taken.set(key, data); };

  function load(key, src) {
    if (taken.has(key)) return Promise.resolve(taken.get(key));
    if (!loading.has(key)) {
      loading.set(key, new Promise((resolve, reject) => {
        const script = document.createElement("script");
        script.src = src + version;
        script.onload = () => {
          script.remove();
          if (taken.has(key)) resolve(taken.get(key));
          else reject(new Error(`${src} holds no search data`));
        };
        script.onerror = () => {
          script.remove();
          loading.delete(key);
          reject(new Error(`cannot load ${src}`));
        };
        document.head.append(script);
      }));
    }
    return loading.get(key);
  }

  let rules = null;
  async function loadRules() {
    if (rules) return rules;
    const data = await load("documents", "search/documents.js");
    const glyphs = Array.from(data.glyphs);
    const byteOf = new Map();
    // 00h shows as a blank too; a blank typed is the space.
    for (let byte = 255; byte >= 1; --byte) byteOf.set(glyphs[byte], byte);
    rules = { ...data, glyphs, byteOf };
    return rules;
  }

  // Each character of a text as the folded byte of a word's letter, or -1 between words.
  function foldedCodes(text) {
    return Array.from(text, (character) => {
      const byte = rules.byteOf.get(character);
      return byte !== undefined && rules.word[byte] === "1" ? rules.fold[byte] : -1;
    });
  }

  function queryWords(query) {
    const words = [];
    let codes = [];
    for (const code of [...foldedCodes(query), -1]) {
      if (code !== -1) {
        codes.push(code);
        continue;
      }
      if (codes.length >= rules.shortest) {
        words.push({
          codes,
          key: codes.map((byte) => rules.glyphs[byte]).join(""),
          hex: codes.map((byte) => byte.toString(16).padStart(2, "0")).join(""),
        });
      }
      codes = [];
    }
    return words;
  }

  // A word's lines from its shard, "document:line,line;document:line" in base 36, each document
  // counted on from the one before and each line from the one before in its document, added to
  // `into` as document * kLineNumbers + line. Read by hand: a common word has a million.
  function addPostings(encoded, into) {
    let document = 0;
    let line = 0;
    let number = 0;
    for (let at = 0; at <= encoded.length; ++at) {
      const code = at < encoded.length ? encoded.charCodeAt(at) : 0x3B;
      if (code >= 0x30 && code <= 0x39) {
        number = number * 36 + code - 0x30;
      } else if (code >= 0x61 && code <= 0x7A) {
        number = number * 36 + code - 0x61 + 10;
      } else if (code === 0x3A) {  // ":" after the document
        document += number;
        line = 0;
        number = 0;
      } else {  // "," or ";" after a line
        line += number;
        into.push(document * kLineNumbers + line);
        number = 0;
      }
    }
  }

  // Sorted, each once.
  function sortedOnce(values, sorted) {
    const lines = Float64Array.from(values);
    if (sorted) return lines;
    lines.sort();
    let kept = 0;
    for (let k = 0; k < lines.length; ++k) {
      if (k === 0 || lines[k] !== lines[kept - 1]) lines[kept++] = lines[k];
    }
    return lines.subarray(0, kept);
  }

  function intersection(a, b) {
    const out = new Float64Array(Math.min(a.length, b.length));
    let count = 0;
    for (let i = 0, j = 0; i < a.length && j < b.length;) {
      if (a[i] < b[j]) ++i;
      else if (a[i] > b[j]) ++j;
      else { out[count++] = a[i]; ++i; ++j; }
    }
    return out.subarray(0, count);
  }

  // Every line a word of the query starts a word on, sorted, as document * kLineNumbers + line;
  // nothing where the reader has typed on while its shards came (`stale`), since a short word's
  // lines take a while to read.
  const linesOfWord = new Map();
  async function linesOf(word, stale) {
    if (linesOfWord.has(word.key)) return linesOfWord.get(word.key);
    const names = rules.shards.filter((prefix) => word.hex.startsWith(prefix) || prefix.startsWith(word.hex));
    const shards = await Promise.all(names.map((prefix) => load("w" + prefix, `search/w${prefix}.js`)));
    // Keys typed meanwhile come first, even when the shards were there already.
    await new Promise((resume) => { setTimeout(resume, 0); });
    if (stale()) return null;
    const values = [];
    let words = 0;
    for (const shard of shards) {
      for (const key in shard) {
        if (!key.startsWith(word.key)) continue;
        addPostings(shard[key], values);
        ++words;
      }
    }
    const lines = sortedOnce(values, words <= 1);
    linesOfWord.set(word.key, lines);
    return lines;
  }

  // The line's text with each word of the query marked where it starts a word of the line.
  function contextOf(text, words) {
    const codes = foldedCodes(text);
    const marks = [];
    const longestFirst = [...words].sort((a, b) => b.codes.length - a.codes.length);
    for (let at = 0; at < codes.length; ++at) {
      if (codes[at] === -1 || (at > 0 && codes[at - 1] !== -1)) continue;
      const word = longestFirst.find((w) => w.codes.every((code, k) => codes[at + k] === code));
      if (word) marks.push([at, at + word.codes.length]);
    }
    const characters = Array.from(text.trimEnd());
    let start = 0;
    let end = characters.length;
    if (end > kContextCharacters) {
      start = Math.max(0, (marks[0]?.[0] ?? 0) - kContextCharacters / 4);
      end = Math.min(end, start + kContextCharacters);
    }
    const pieces = [];
    if (start > 0) pieces.push("…");
    let at = start;
    for (const [from, to] of marks) {
      if (from < at || from >= end) continue;
      pieces.push(characters.slice(at, from).join(""));
      const mark = document.createElement("mark");
      mark.textContent = characters.slice(from, Math.min(to, end)).join("");
      pieces.push(mark);
      at = Math.min(to, end);
    }
    pieces.push(characters.slice(at, end).join(""));
    if (end < characters.length) pieces.push("…");
    return pieces;
  }

  let generation = 0;
  let found = new Float64Array(0);
  let foundWords = [];
  let shownCount = 0;

  function link(href, text, className) {
    const a = document.createElement("a");
    a.href = href;
    a.textContent = text;
    if (className) a.className = className;
    return a;
  }

  function showMore() {
    const mine = generation;
    const batch = found.slice(shownCount, shownCount + kResultsAtOnce);
    shownCount += batch.length;
    more.hidden = shownCount >= found.length;
    for (const hit of batch) {
      const [page, title] = rules.documents[Math.floor(hit / kLineNumbers)];
      const lineNumber = hit % kLineNumbers + 1;
      const item = document.createElement("li");
      const context = document.createElement("span");
      context.className = "result-line";
      const where = document.createElement("span");
      where.className = "result-where";
      where.append(` ${page}, line ${lineNumber} · `, link(`d/${page}.static.html#line-${lineNumber}`, "static page"));
      item.append(link(`d/${page}.html#line=${lineNumber}`, title.trim() || page, "result-title"), " ", where, context);
      list.append(item);
      load("lines:" + page, `d/${page}.lines.js`).then((lines) => {
        if (mine !== generation) return;
        context.replaceChildren(...contextOf(lines[lineNumber - 1] ?? "", foundWords));
        if (list.dataset.shown !== String(mine)) {
          list.dataset.shown = String(mine);
          performance.mark("selfview-search-result");
        }
      }, (error) => { context.textContent = error.message; });
    }
  }

  async function search(query) {
    const mine = ++generation;
    const stale = () => mine !== generation;
    try {
      await loadRules();
      const words = queryWords(query);
      let lines = new Float64Array(0);
      if (words.length > 0) {
        const each = await Promise.all(words.map((word) => linesOf(word, stale)));
        if (stale()) return;
        lines = each.sort((a, b) => a.length - b.length).reduce(intersection);
        // Only the words of the last query are kept: a short one's lines may be millions.
        for (const key of linesOfWord.keys()) {
          if (!words.some((word) => word.key === key)) linesOfWord.delete(key);
        }
      }
      if (stale()) return;
      found = lines;
      foundWords = words;
      shownCount = 0;
      list.replaceChildren();
      delete list.dataset.shown;
      if (words.length === 0) {
        status.textContent = query.trim() ? `Type words of at least ${rules.shortest} letters.` : "";
      } else if (lines.length === 0) {
        status.textContent = "No line holds every word of the search.";
      } else {
        let documents = 0;
        for (let k = 0; k < lines.length; ++k) {
          if (k === 0 || Math.floor(lines[k] / kLineNumbers) !== Math.floor(lines[k - 1] / kLineNumbers)) ++documents;
        }
        status.textContent = `${lines.length} ${lines.length === 1 ? "line" : "lines"} in ${documents} ` +
          `${documents === 1 ? "document" : "documents"}`;
      }
      showMore();
    } catch (error) {
      if (mine === generation) status.textContent = `The search cannot work: ${error.message}; make the site again.`;
    }
  }

  field.addEventListener("focus", () => { loadRules().catch(() => {}); }, { once: true });
  // The query is a field of the address's fragment, beside those of the index's view, so a link
  // can open the index with a search made (index.html#search=some+words) and a reload keeps it.
  // Replacing the address fires no hashchange: the view of the cards stays as it is.
  function keepInAddress(query) {
    const fields = new URLSearchParams(location.hash.slice(1));
    if (query.trim() === "") fields.delete("search");
    else fields.set("search", query);
    const fragment = fields.toString();
    history.replaceState(history.state, "", location.pathname + location.search + (fragment ? "#" + fragment : ""));
  }

  // A word of two or three letters starts thousands of words in a large site, whose shards take
  // long to load: while one is typed the search waits for a pause, as the next key is likely.
  let pause = 0;
  field.addEventListener("input", () => {
    keepInAddress(field.value);
    clearTimeout(pause);
    const short = rules !== null && queryWords(field.value).some((word) => word.codes.length < kShortWord);
    if (short) pause = setTimeout(() => search(field.value), kTypingPauseMs);
    else search(field.value);
  });
  more.addEventListener("click", showMore);
  const asked = new URLSearchParams(location.hash.slice(1)).get("search");
  if (asked) {
    field.value = asked;
    search(asked);
  }
})();
