// The index of a site: every document's card from the card data (cards.js, self.selfviewIndex),
// sorted, filtered by folder and shown a page at a time. The view lives in the address's fragment
// (#sort=size&reverse=1&folder=games&page=3), so the browser's Back goes to the view before and a
// view can be linked to; other keys of the fragment are left as they are. The page's HTML holds
// the first page of the default view; that is drawn anew only once the reader asks for another.
"use strict";
(() => {
  const data = self.selfviewIndex;
  if (!data) return;
  const kSorts = ["name", "title", "folder", "size"];
  const kAllFolders = "*";
  const [kFiles, kName, kFolder, kTitle, kSize, kLines, kBookmarks] = [0, 1, 2, 3, 4, 5, 6];
  const kEndings = { page: ".html", static: ".static.html", text: ".txt", image: ".exe" };

  const list = document.getElementById("cards");
  const shown = document.getElementById("shown");
  const sortSelect = document.getElementById("sort");
  const reverseButton = document.getElementById("reverse");
  const folderSelect = document.getElementById("folder");
  const pagers = Array.from(document.querySelectorAll(".pager"));
  const template = document.getElementById("card-template").content.firstElementChild;
  const grouped = new Intl.NumberFormat("en-US");

  // ---- The view: which order, which folder, which page.
  function viewOfAddress() {
    const fields = new URLSearchParams(location.hash.slice(1));
    const sort = kSorts.includes(fields.get("sort")) ? fields.get("sort") : "name";
    const folder = fields.has("folder") ? fields.get("folder") : kAllFolders;
    const page = Math.max(1, Math.floor(Number(fields.get("page"))) || 1);
    return { sort, reverse: fields.get("reverse") === "1", folder, page };
  }

  function go(view) {
    const fields = new URLSearchParams(location.hash.slice(1));
    const set = (key, value, standard) => (value === standard ? fields.delete(key) : fields.set(key, value));
    set("sort", view.sort, "name");
    set("reverse", view.reverse ? "1" : "0", "0");
    set("folder", view.folder, kAllFolders);
    set("page", String(view.page), "1");
    const fragment = fields.toString();
    // An empty fragment would leave "#" behind; the address without one is the default view.
    if (fragment === "" && location.hash !== "") history.pushState(null, "", location.pathname + location.search);
    else if (fragment !== "") location.hash = fragment;
    show(viewOfAddress());
  }

  // ---- The folders, each with the documents in it and below it.
  const folderCounts = new Array(data.folders.length).fill(0);
  const folderNumber = new Map(data.folders.map((folder, number) => [folder, number]));
  const parentOf = (folder) => folder.slice(0, Math.max(0, folder.lastIndexOf("/")));
  for (const card of data.cards) {
    for (let folder = data.folders[card[kFolder]]; ; folder = parentOf(folder)) {
      ++folderCounts[folderNumber.get(folder)];
      if (folder === "") break;
    }
  }
  const topOnly = data.cards.filter((card) => card[kFolder] === folderNumber.get("")).length;

  function addOption(select, value, label) {
    const option = document.createElement("option");
    option.value = value;
    option.textContent = label;
    select.append(option);
  }

  folderSelect.options[0].textContent = `All folders (${grouped.format(data.cards.length)})`;
  if (data.folders.length > 1 && topOnly > 0) addOption(folderSelect, "", `Top folder only (${grouped.format(topOnly)})`);
  data.folders.forEach((folder, number) => {
    if (folder !== "") addOption(folderSelect, folder, `${folder} (${grouped.format(folderCounts[number])})`);
  });

  function inFolder(card, folder) {
    if (folder === kAllFolders) return true;
    const own = data.folders[card[kFolder]];
    return folder === "" ? own === "" : own === folder || own.startsWith(folder + "/");
  }

  // The numbers of the view's cards, in its order.
  function cardsOf(view) {
    const order = view.sort === "name" ? data.cards.map((_, number) => number) : data.orders[view.sort].slice();
    if (view.reverse) order.reverse();
    return order.filter((number) => inFolder(data.cards[number], view.folder));
  }

  // ---- A card: a copy of the template, filled field by field as the HTML's own are written.
  function cardElement(card) {
    const files = card[kFiles];
    const folder = data.folders[card[kFolder]];
    const element = template.cloneNode(true);
    const picture = element.querySelector(".picture");
    picture.href = files + ".html";
    picture.firstElementChild.src = files + ".png";
    const titleLink = element.querySelector(".title a");
    titleLink.href = files + ".html";
    titleLink.textContent = card[kTitle];
    const field = (name, value) => { element.querySelector(`[data-field="${name}"]`).textContent = value; };
    field("name", card[kName]);
    field("folder", folder === "" ? "." : folder);
    field("size", grouped.format(card[kSize]) + " bytes");
    field("lines", grouped.format(card[kLines]));
    const marks = element.querySelector(".bookmarks");
    const markTemplate = marks.firstElementChild;
    markTemplate.remove();
    for (const [key, line, label] of card[kBookmarks]) {
      const mark = markTemplate.cloneNode(true);
      const link = mark.firstElementChild;
      link.href = `${files}.html#line=${line + 1}`;
      link.firstElementChild.textContent = "F" + (key + 1);
      link.append(label);
      marks.append(mark);
    }
    if (card[kBookmarks].length === 0) marks.remove();
    for (const link of element.querySelectorAll("[data-link]")) link.href = files + kEndings[link.dataset.link];
    element.querySelector('[data-link="image"]').download = card[kName];
    return element;
  }

  // ---- The pictures start on a device pixel and cover whole ones, as the viewer's screen does:
  // a picture between pixels would have its edges blended. The list starts on a whole CSS pixel
  // (the cards' rules keep to whole ones inside it), and each picture is moved by less than a
  // device pixel, which changes no one's layout.
  function alignPictures() {
    const ratio = window.devicePixelRatio || 1;
    list.style.paddingTop = "";
    const top = list.getBoundingClientRect().top + scrollY;
    if (top !== Math.ceil(top)) list.style.paddingTop = `${Math.ceil(top) - top}px`;
    const images = Array.from(list.querySelectorAll(".picture img"));
    for (const image of images) image.style.translate = "";
    const boxes = images.map((image) => image.getBoundingClientRect());
    const offset = (position) => (Math.round(position * ratio) - position * ratio) / ratio;
    images.forEach((image, at) => {
      const x = offset(boxes[at].left + scrollX);
      const y = offset(boxes[at].top + scrollY);
      if (x !== 0 || y !== 0) image.style.translate = `${x}px ${y}px`;
    });
  }

  // ---- The view shown: the controls set to it, its page of cards, what is shown said.
  let current = viewOfAddress();
  // The HTML's cards are the default view's first page.
  let drawn = JSON.stringify(["name", false, kAllFolders, 1]);

  // A folder the address names that the site has not: all of them.
  const folderChoices = new Set(Array.from(folderSelect.options, (option) => option.value));

  function show(requested) {
    const view = folderChoices.has(requested.folder) ? requested : { ...requested, folder: kAllFolders };
    const numbers = cardsOf(view);
    const pages = Math.max(1, Math.ceil(numbers.length / data.pageSize));
    const page = Math.min(view.page, pages);
    sortSelect.value = view.sort;
    reverseButton.setAttribute("aria-pressed", String(view.reverse));
    folderSelect.value = view.folder;
    const first = (page - 1) * data.pageSize;
    const last = Math.min(numbers.length, first + data.pageSize);
    const key = JSON.stringify([view.sort, view.reverse, view.folder, page]);
    if (drawn !== key) {
      const cards = document.createDocumentFragment();
      for (let at = first; at < last; ++at) cards.append(cardElement(data.cards[numbers[at]]), "\n");
      list.replaceChildren("\n", cards);
      drawn = key;
    }
    const order = `by ${view.sort}${view.reverse ? ", reversed" : ""}`;
    const count = numbers.length === 1 ? "1 document" : `${grouped.format(numbers.length)} documents`;
    shown.textContent = data.cards.length === 0 ? "No document loaded."
      : numbers.length === 0 ? "No document in this folder."
      : numbers.length <= data.pageSize ? `${count}, ${order}`
      : `${grouped.format(first + 1)}\u2013${grouped.format(last)} of ${grouped.format(numbers.length)}, ${order}`;
    for (const pager of pagers) {
      pager.hidden = pages === 1;
      const select = pager.querySelector("[data-page]");
      if (select.options.length !== pages) {
        select.replaceChildren();
        for (let number = 1; number <= pages; ++number) addOption(select, String(number), String(number));
      }
      select.value = String(page);
      pager.querySelector("[data-pages]").textContent = String(pages);
      pager.querySelector('[data-step="-1"]').disabled = page === 1;
      pager.querySelector('[data-step="1"]').disabled = page === pages;
    }
    current = { ...view, page };
    alignPictures();
  }

  show(current);
  document.getElementById("controls").hidden = data.cards.length === 0;
  alignPictures();

  sortSelect.addEventListener("change", () => go({ ...current, sort: sortSelect.value, page: 1 }));
  reverseButton.addEventListener("click", () => go({ ...current, reverse: !current.reverse, page: 1 }));
  folderSelect.addEventListener("change", () => go({ ...current, folder: folderSelect.value, page: 1 }));
  for (const pager of pagers) {
    const turn = (page) => {
      go({ ...current, page });
      // From the bar below the cards, to the top of the new page.
      if (pager === pagers[pagers.length - 1]) list.scrollIntoView();
    };
    pager.querySelector("[data-page]").addEventListener("change", (event) => turn(Number(event.target.value)));
    pager.querySelector('[data-step="-1"]').addEventListener("click", () => turn(current.page - 1));
    pager.querySelector('[data-step="1"]').addEventListener("click", () => turn(current.page + 1));
  }
  addEventListener("hashchange", () => show(viewOfAddress()));
  addEventListener("popstate", () => show(viewOfAddress()));
  // A new width moves the cards, a new zoom the device pixels.
  let aligning = 0;
  new ResizeObserver(() => {
    cancelAnimationFrame(aligning);
    aligning = requestAnimationFrame(alignPictures);
  }).observe(document.documentElement);
})();
