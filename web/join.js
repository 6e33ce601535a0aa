// Join: two files, each explained as kemcheck explains it, then comment lines and a name.
// Each file is laid out in the program's folder under the path the program reads for the
// name it was picked under, so that what the program says names the user's file.
const joinView = (() => {
  const { $, pageEnv, saveFile, savedText, showShortName } = ui;

  const join = { a: null, b: null, comments: null, previews: 0, previewing: Promise.resolve() };

  async function explain(file, report) {
    const name = await engine.inputPath(file.name);
    $(report).setAttribute("aria-busy", "true");
    const result = await engine.check({ args: ["--", name], files: { [name]: file.bytes }, readFiles: false });
    file.report = engine.text(result.stdout);
    $(report).textContent = file.report;
    $(report).removeAttribute("aria-busy");
  }

  async function pickForJoin(side, file) {
    // The picker is cleared so that the same file can be picked again: the name is said beside it.
    const picked = document.querySelector("[data-picked='join-" + side + "']");
    if (picked) picked.textContent = " " + file.name;
    join[side] = { name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) };
    await explain(join[side], "join-" + side + "-report");
    showSide(side);
    join.previewing = showPreview();
  }

  for (const side of ["a", "b"]) {
    $("join-" + side).addEventListener("change", async (event) => {
      const file = event.target.files[0];
      if (!file) return;
      await pickForJoin(side, file);
      event.target.value = "";  // the same file picked again (edited since) is read again
    });
  }

  // The two sides swapped, or one removed: the files, what each holds and their names follow.
  function showSide(side) {
    const file = join[side];
    document.querySelector("[data-picked='join-" + side + "']").textContent = file ? " " + file.name : "";
    $("join-" + side + "-report").textContent = file ? file.report : "";
    $("join-remove-" + side).disabled = !file;
    $("join-swap").disabled = !join.a && !join.b;
  }
  $("join-swap").addEventListener("click", () => {
    [join.a, join.b] = [join.b, join.a];
    showSide("a");
    showSide("b");
    join.previewing = showPreview();
  });
  for (const side of ["a", "b"]) {
    $("join-remove-" + side).addEventListener("click", () => {
      join[side] = null;
      showSide(side);
      join.previewing = showPreview();
      $("join-" + side).focus();
    });
  }

  function sameBytes(a, b) {
    return a.length === b.length && a.every((byte, k) => byte === b[k]);
  }

  $("join-comments").addEventListener("input", () => {
    join.comments = null;
    $("join-blank").hidden = true;
  });
  $("join-drop-blank").addEventListener("click", () => { join.comments = "without_ends"; $("join-form").requestSubmit(); });
  $("join-keep-before").addEventListener("click", () => { join.comments = "before_end"; $("join-form").requestSubmit(); });

  $("join-form").addEventListener("submit", async (event) => {
    event.preventDefault();
    const status = $("join-status");
    status.className = "status";
    if (!join.a || !join.b) {
      status.className = "status error";
      status.textContent = "Pick a file for each side first.";
      return;
    }
    // A line that ends the comment entry loses every line after it: the user says which way.
    const entry = await engine.commentEntry($("join-comments").value);
    if (entry.ends.length > 0 && join.comments === null) {
      const first = entry.ends[0];
      $("join-blank-text").textContent = "Line " + (first + 1) + " of the comments is blank, and " +
        "kemforge's comment entry ends there: the " + (entry.lines - first - 1) +
        " lines after it would not be saved.";
      $("join-blank").hidden = false;
      $("join-drop-blank").focus();
      return;
    }
    $("join-blank").hidden = true;
    const { result, said, written, paths } = await joined(entry[join.comments || "as_typed"]);
    $("join-output").textContent = said;
    $("join-said").hidden = false;
    if (result.status === 0 && result.files[written]) {
      saveFile(written, result.files[written]);
      status.textContent = savedText(written, result.files[written]);
      $("join-said").open = false;
    } else {
      status.className = "status error";
      status.textContent = lastWords(said, paths);
      $("join-said").open = true;
    }
  });

  // The program's last words, naming each file by the name the user picked it under.
  function lastWords(said, paths) {
    const lines = said.trimEnd().split("\n");
    // The program names a file by the path it read; the status by the file the user picked
    // (a second file of the same name is read from a folder of its own, a name without a
    // dot with ".KEM" added). What the program said stays below as it said it.
    let last = lines[lines.length - 1];
    for (const { path, picked } of paths) {
      if (path !== picked && last.endsWith(": " + path)) last = last.slice(0, last.length - path.length) + picked;
    }
    return last;
  }

  // The join of the two files picked with these typed comment lines, under the name given:
  // {result, said, written, paths}.
  async function joined(stdin) {
    const files = {};
    const names = [];
    const paths = [];
    for (const file of [join.a, join.b]) {
      let argument = file.name;
      let path = await engine.inputPath(argument);
      if (path in files && !sameBytes(files[path], file.bytes)) {
        // Two different files of one name: the second in a folder of its own.
        argument = "B/" + file.name;
        path = await engine.inputPath(argument);
      }
      files[path] = file.bytes;
      names.push(argument);
      paths.push({ path, picked: file.name });
    }
    const name = $("join-name").value;
    const result = await engine.run({ args: [names[0], names[1], name], stdin, files, env: pageEnv });
    return { result, said: engine.text(result.stdout), written: await engine.outputName(name), paths };
  }

  // The joined file before Save: made again a moment after the sides, the comment lines or the
  // name change, with the comment lines as typed (Save asks first where a blank line would end
  // them).
  let previewing = 0;
  async function showPreview() {
    const run = ++previewing;
    await new Promise((resolve) => setTimeout(resolve, 120));
    if (run !== previewing) return;
    const note = $("join-preview-note");
    const shown = $("join-preview-file");
    const empty = (text) => {
      shown.textContent = "";
      shown.hidden = true;
      note.textContent = text;
    };
    if (!join.a || !join.b) {
      empty("The joined file is shown here once a file is picked for each side.");
    } else if ($("join-name").value === "" || $("join-name").getAttribute("aria-invalid") === "true") {
      empty("Give the file a name kemforge takes to see it.");
    } else {
      const entry = await engine.commentEntry($("join-comments").value);
      const { result, said, written, paths } = await joined(entry.as_typed);
      if (run !== previewing) return;
      if (result.status === 0 && result.files[written]) {
        const bytes = result.files[written];
        const { listing, count } = ui.listing(bytes, Infinity, "The text of " + written);
        shown.textContent = "";
        shown.appendChild(listing);
        shown.hidden = false;
        note.textContent = written + ", " + bytes.length + " bytes in " + count + " lines, as Save writes it" +
          (entry.ends.length > 0 ? " with the comment lines before the first blank one" : "") + ".";
      } else {
        empty(lastWords(said, paths));
      }
    }
    join.previews++;
  }
  for (const id of ["join-comments", "join-name"]) $(id).addEventListener("input", () => { join.previewing = showPreview(); });

  // The output name's 8.3 form shown, and Save offered for a name kemforge takes.
  async function showJoinName() {
    $("join-save").disabled = !(await showShortName("join-name", "join-short"));
  }
  $("join-name").addEventListener("input", showJoinName);

  return {
    state: join,
    start: () => showJoinName().then(() => { join.previewing = showPreview(); }),
    // A dropped file: side A, then side B.
    take: (file) => pickForJoin(join.a === null || join.b !== null ? "a" : "b", file),
  };
})();
