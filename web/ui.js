// What every view shares: the time of the address, saving a file, status texts, and the text
// of a file as an editor shows it.
const ui = (() => {
  const pageEnv = engine.env;

  function saveFile(name, bytes) {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    link.download = name;
    link.textContent = name;
    link.hidden = true;
    document.body.appendChild(link);
    link.click();
    setTimeout(() => { URL.revokeObjectURL(link.href); link.remove(); }, 1000);
  }

  // What the status says of a file handed to the browser. Browsers change a download's name that
  // starts or ends with a dot or a space or holds a character their file systems refuse, so the
  // page cannot promise that name.
  function browserMayRename(name) {
    return /^[. ]|[. ]$|["*/:<>?\\|\x00-\x1f\x7f]/.test(name);
  }
  const renameNote = " The browser may store it under another name: browsers change names that " +
    "start or end with a dot or a space or hold any of \" * / : < > ? \\ |.";
  function savedText(name, bytes) {
    return "Saved " + name + " (" + bytes.length + " bytes)." + (browserMayRename(name) ? renameNote : "");
  }

  const $ = (id) => document.getElementById(id);

  // A line's bytes as an editor shows them: UTF-8 text, and each byte that is not part of UTF-8
  // text as a marked \xHH.
  const strictUtf8 = new TextDecoder("utf-8", { fatal: true });
  function utf8Length(bytes, at) {
    const c = bytes[at];
    if (c < 0x80) return 1;
    const n = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
    if (n === 0 || at + n > bytes.length) return 0;
    try {
      strictUtf8.decode(bytes.subarray(at, at + n));
      return n;
    } catch (e) {
      return 0;
    }
  }
  // A control byte (C0 but the tab, and DEL) is marked as \xHH too, as kemcheck's text forms
  // show it: shown raw, it would be invisible or move the text.
  function hasControl(bytes) {
    for (const c of bytes) if (c < 0x20 && c !== 9 || c === 0x7f) return true;
    return false;
  }
  // counts, where given, adds up the bytes marked: {marked}.
  function lineNodes(bytes, counts) {
    if (!hasControl(bytes)) {
      try {
        return [document.createTextNode(strictUtf8.decode(bytes))];
      } catch (e) {
        // falls through to the byte by byte reading
      }
    }
    const nodes = [];
    let start = 0;
    let at = 0;
    const flush = () => {
      if (at > start) nodes.push(document.createTextNode(strictUtf8.decode(bytes.subarray(start, at))));
    };
    while (at < bytes.length) {
      const control = bytes[at] < 0x20 && bytes[at] !== 9 || bytes[at] === 0x7f;
      const n = control ? 0 : utf8Length(bytes, at);
      if (n > 0) {
        at += n;
        continue;
      }
      flush();
      // A run of such bytes is one mark: a binary file's listing would otherwise be an element
      // a byte.
      let text = "";
      const controls = [];
      for (;;) {
        const c = bytes[at];
        const isControl = c < 0x20 && c !== 9 || c === 0x7f;
        if (!isControl && utf8Length(bytes, at) > 0) break;
        const hex = c.toString(16).toUpperCase().padStart(2, "0");
        text += "\\x" + hex;
        controls.push(isControl);
        if (++at >= bytes.length) break;
      }
      const mark = document.createElement("span");
      mark.className = "byte";
      mark.title = controls.every((c) => c) ? (controls.length === 1 ? "a control byte" : "control bytes")
        : controls.length === 1 ? "a byte that is not UTF-8 text" : "bytes that are not UTF-8 text or are control bytes";
      mark.textContent = text;
      if (counts) counts.marked += controls.length;
      nodes.push(mark);
      start = at;
    }
    flush();
    return nodes;
  }

  // The file's lines as bytes (LF or CR LF ends a line), the first limit of them, and how many.
  function fileLines(bytes, limit) {
    const lines = [];
    let count = 0;
    let start = 0;
    while (start < bytes.length) {
      let end = bytes.indexOf(10, start);
      const next = end < 0 ? bytes.length : end + 1;
      if (end < 0) end = bytes.length;
      else if (end > start && bytes[end - 1] === 13) end--;
      if (count < limit) lines.push(bytes.subarray(start, end));
      count++;
      start = next;
    }
    return { lines, count };
  }

  // A name field's text is selected when it gets the focus, so that what is typed replaces it.
  function selectOnFocus(id) {
    let justSelected = false;
    $(id).addEventListener("focus", () => {
      $(id).select();
      justSelected = true;
      setTimeout(() => { justSelected = false; }, 500);
    });
    // The click that gave the focus would put the caret back in the text.
    $(id).addEventListener("mouseup", (event) => {
      if (justSelected) event.preventDefault();
      justSelected = false;
    });
  }

  // The name kemforge writes for what is typed, or its refusal of it, shown as it is typed.
  // Resolves to whether the name is one kemforge takes.
  async function showShortName(input, output) {
    const value = $(input).value;
    const shown = $(output);
    const refusal = value === "" ? "" : await engine.outputRefusal(value);
    if (refusal !== "") $(input).setAttribute("aria-invalid", "true");
    else $(input).removeAttribute("aria-invalid");
    shown.className = refusal !== "" ? "short error" : "short";
    if (refusal !== "") {
      shown.textContent = refusal;
    } else if (value === "") {
      shown.textContent = "";
    } else {
      const name = await engine.outputName(value);
      shown.textContent = "\u2192 " + name + (browserMayRename(name) ? "." + renameNote : "");
    }
    return refusal === "" && value !== "";
  }

  // A file's text as a list of its lines, each shown as an editor shows it; the first limit
  // lines. Gives {listing, lines, count}.
  function listing(bytes, limit, label) {
    const { lines, count } = fileLines(bytes, limit);
    const list = document.createElement("ol");
    list.setAttribute("aria-label", label);
    for (const line of lines) {
      const item = document.createElement("li");
      item.dataset.line = list.childElementCount + 1;
      item.append(...lineNodes(line));
      list.appendChild(item);
    }
    return { listing: list, lines, count };
  }

  return { pageEnv, saveFile, browserMayRename, renameNote, savedText, $, lineNodes, fileLines,
           listing, selectOnFocus, showShortName };
})();
