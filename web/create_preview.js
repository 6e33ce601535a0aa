// Create's preview: the summary of the answers, every question by its words beside its answer,
// and the file as Save writes it (made by the console program itself), with kemcheck's
// explanation beside it and what it changes against a file opened; Save, Save answers and Copy.
const createPreview = (() => {
  const { $, pageEnv, saveFile, savedText, showShortName } = ui;
  const { state: create, keepState, questionWords } = createState;

  // Saved answers and reports are named after the file they are about: the answers of LAB1.KEM
  // as LAB1.answers.
  function baseName(name) {
    const dot = name.lastIndexOf(".");
    return dot > 0 ? name.slice(0, dot) : name;
  }
  $("create-save-answers").addEventListener("click", async () => {
    const name = $("create-name").value;
    const written = name === "" || (await engine.outputRefusal(name)) !== "" ? "answers" : baseName(await engine.outputName(name));
    const bytes = await engine.typedText(create.answers);
    saveFile(written + ".answers", bytes);
    create.dirty = false;
    keepState();
    $("create-status").className = "status";
    $("create-status").textContent = savedText(written + ".answers", bytes);
  });

  // ---- the summary: every question by its words beside its answer ----

  // The rows of the summary for the answers shown, in the questionnaire's order: each question
  // that took its answer, with the value the questionnaire read from it and that value's choice;
  // each line it told without asking (a bit rate or clock the transceiver fixes), which no answer
  // changes; then the comment lines.
  async function renderSummary() {
    const count = create.answers.length;
    const events = create.events.slice();
    // The comment entry's own words close the events once the questions are done.
    if ((create.phase === "comments" || create.phase === "done") && events.length > 0 &&
        events[events.length - 1].statement !== undefined) events.pop();
    const shownEvents = [];
    for (const e of events) {
      if (e.question && e.question.read < count && !e.question.rejected) shownEvents.push(e);
      else if (e.statement !== undefined && e.statement.trim() !== "" &&
               shownEvents.some((s) => s.question)) shownEvents.push(e);
      else if (e.question && e.question.read >= count) break;
    }
    const asked = shownEvents.filter((e) => e.question).map((e) => e.question);
    const values = asked.length === 0 ? [] : await engine.answerValues(asked.map((q) => ({
      line: create.answers[q.read], current: q.default === null ? undefined : q.default,
      lowest: q.lowest, highest: q.highest,
    })));
    let k = 0;
    const rows = shownEvents.map((e) => {
      if (!e.question) return { index: null, words: e.statement.trim().replace(/\s+/g, " "), shown: "" };
      const q = e.question;
      const value = values[k++];
      const choice = q.choices.find((c) => c.number === value);
      let shown = value === null || value === undefined ? create.answers[q.read] : String(value);
      if (choice) shown += " (" + choice.text + ")";
      if (create.answers[q.read] === "") shown += ", by Enter alone";
      return { index: q.read, words: questionWords(q), shown };
    });
    // The comment lines as the file holds them: the comment entry's own lines for each line
    // typed (a long line is kept as several).
    const typed = [];
    create.answers.forEach((text, index) => { if (!create.readers[index]) typed.push(index); });
    const pieces = typed.length === 0 ? [] : await engine.commentLines(typed.map((k) => create.answers[k]));
    const held = create.comments || [];
    if ([].concat(...pieces).join("\n") === held.join("\n") || held.length === 0 && create.phase === "questions") {
      typed.forEach((index, k) => {
        const lines = pieces[k];
        if (create.answers[index] === "") rows.push({ index, words: "Comment line", shown: "(empty: the comments end)" });
        lines.forEach((line, part) => rows.push({
          index, words: lines.length > 1 ? "Comment line (" + (part + 1) + " of the " + lines.length + " lines one typed line is kept as)" : "Comment line",
          shown: line, comment: true }));
      });
    } else {
      for (const line of held) rows.push({ index: null, words: "Comment line: " + line, shown: "" });
    }
    create.summary = rows;
    renderSummaryList();
  }

  function renderSummaryList() {
    const list = $("create-summary");
    list.textContent = "";
    $("create-summary-box").hidden = (create.summary || []).length === 0;
    for (const row of create.summary || []) {
      const item = document.createElement("li");
      if (row.index === null) {
        // A line the questionnaire told: nothing to change.
        item.className = "told";
        item.textContent = row.words;
        list.appendChild(item);
        continue;
      }
      item.dataset.at = "summary-" + row.index;
      const words = document.createElement("span");
      words.className = "question";
      words.textContent = row.words + " ";
      const shown = document.createElement("span");
      shown.className = "value";
      shown.textContent = row.shown;
      const change = document.createElement("button");
      change.type = "button";
      change.className = "change";
      change.textContent = "Change";
      change.setAttribute("aria-label", "Change: " + row.words + " " + row.shown);
      change.addEventListener("click", () => createView.editAnswer(item, row.index, row.words));
      item.append(words, shown, " ", change);
      list.appendChild(item);
    }
  }

  // ---- the file as Save writes it ----

  // The output name's 8.3 form shown, and Save offered once the questionnaire has a file to write.
  async function showCreateName() {
    const taken = await showShortName("create-name", "create-short");
    $("create-save").disabled = !taken || (create.phase !== "done" && create.phase !== "comments");
    return taken;
  }

  // The file kemforge writes for these answers under this name, made once for each: {key, name,
  // bytes, said, explained}; bytes null where it writes none (said is then its last words).
  function fileFor(answers, name) {
    const key = JSON.stringify([answers, name]);
    if (create.preview && create.preview.key === key) return create.preview.made;
    const made = (async () => {
      const stdin = await engine.typedText(answers);
      const result = await engine.run({ args: [name], stdin, env: pageEnv });
      const written = Object.entries(result.files).filter(([path]) => !path.endsWith("/"));
      if (result.status !== 0 || written.length !== 1) {
        const lines = engine.text(result.stdout).trimEnd().split("\n");
        return { key, name, bytes: null, said: lines[lines.length - 1], explained: "" };
      }
      const [path, bytes] = written[0];
      const explained = await engine.check({ args: ["--explain", "--", path], files: { [path]: bytes }, readFiles: false });
      return { key, name: path, bytes, said: "", explained: engine.text(explained.stdout) };
    })();
    create.preview = { key, made };
    made.catch(() => { if (create.preview && create.preview.made === made) create.preview = null; });
    return made;
  }

  // The preview: the file with kemcheck's explanation beside it once there is one to write, else
  // what is still missing.
  let previewing = 0;  // the newest preview: an older one still being made shows nothing
  async function showPreview() {
    const run = ++previewing;
    const note = $("create-preview-note");
    const shown = $("create-preview-file");
    const explained = $("create-preview-explained");
    const copy = $("create-copy");
    const empty = () => {
      shown.textContent = "";
      explained.textContent = "";
      $("create-diff-box").hidden = true;
      $("create-preview-parts").hidden = true;
      copy.disabled = true;
      create.previewText = null;
    };
    if (create.phase === "ended") {
      empty();
      note.textContent = "The questionnaire ended: kemforge writes no file for these answers.";
    } else if (create.phase === "questions") {
      empty();
      const pending = create.events.filter((e) => e.question).map((e) => e.question).find((q) => q.read >= create.answers.length);
      note.textContent = "The file is shown here once every question is answered" +
        (pending ? "; next: \u201c" + questionWords(pending) + "\u201d (" + create.progress.toLowerCase() + ")." : ".");
    } else {
      const name = $("create-name").value;
      if (name === "" || $("create-name").getAttribute("aria-invalid") === "true") {
        empty();
        note.textContent = "Every question is answered: give the file a name kemforge takes to see it.";
      } else {
        note.textContent = "Making the file\u2026";
        copy.disabled = true;  // what it shows now is the file of earlier answers
        // Made once the answers rest a moment, so that answers typed in a run do not wait
        // behind a file for each of them.
        await new Promise((resolve) => setTimeout(resolve, 120));
        if (run !== previewing) return;
        const made = await fileFor(create.answers.slice(), name);
        if (run !== previewing) return;
        if (made.bytes === null) {
          empty();
          note.textContent = made.said;
        } else {
          const { listing, count } = ui.listing(made.bytes, Infinity, "The text of " + made.name);
          listing.className = "file-text";
          shown.textContent = "";
          shown.appendChild(listing);
          explained.textContent = made.explained;
          $("create-preview-parts").hidden = false;
          copy.disabled = false;
          create.previewText = engine.text(made.bytes);
          showChanges(made.explained);
          note.textContent = made.name + ", " + made.bytes.length + " bytes in " + count +
            " lines, as Save writes it" + (create.phase === "comments" ? " with the comment lines typed so far" : "") + ".";
        }
      }
    }
    $("create-copy-status").textContent = "";
    create.previews++;
  }

  // What the file Save writes changes against the file opened, in kemcheck's words: the lines
  // of its explanation that differ (the first, which names the file, left out), each under the
  // line of the file it belongs to.
  function showChanges(explainedNow) {
    const box = $("create-diff-box");
    const opened = create.openedFile;
    box.hidden = !opened;
    if (!opened) return;
    const before = opened.explained.trimEnd().split("\n").slice(1);
    const after = explainedNow.trimEnd().split("\n").slice(1);
    // The longest common run of lines, by the usual table: an explanation is a few dozen lines.
    const n = before.length;
    const m = after.length;
    const common = Array.from({ length: n + 1 }, () => new Array(m + 1).fill(0));
    for (let i = n - 1; i >= 0; i--) {
      for (let j = m - 1; j >= 0; j--) {
        common[i][j] = before[i] === after[j] ? common[i + 1][j + 1] + 1 : Math.max(common[i + 1][j], common[i][j + 1]);
      }
    }
    const out = [];
    let context = null;  // the file's line the lines below belong to, until it is shown
    const isLine = (text) => /^  line /.test(text);
    let i = 0;
    let j = 0;
    const say = (mark, text) => {
      if (context !== null && !isLine(text)) out.push("  " + context);
      context = null;
      out.push(mark + " " + text);
    };
    while (i < n || j < m) {
      if (i < n && j < m && before[i] === after[j]) {
        if (isLine(before[i])) context = before[i];
        i++;
        j++;
      } else if (i < n && (j === m || common[i + 1][j] >= common[i][j + 1])) {
        say("-", before[i++]);  // what goes first, then what comes, as a diff says them
      } else {
        say("+", after[j++]);
      }
    }
    $("create-diff-heading").textContent = "What Save changes against " + opened.name + " as opened";
    $("create-diff").textContent = out.length === 0
      ? "Nothing that kemcheck explains changes (the time line is written anew)."
      : out.join("\n");
  }

  // Copy: the file's text to the clipboard, and a word on whether it went there.
  $("create-copy").addEventListener("click", async () => {
    const status = $("create-copy-status");
    const text = create.previewText;
    if (text === null || text === undefined) return;
    try {
      if (!navigator.clipboard || !navigator.clipboard.writeText) throw new Error("this browser gives the page no clipboard");
      await navigator.clipboard.writeText(text);
      status.className = "status";
      status.textContent = "Copied the file's text (" + text.length + " characters) to the clipboard.";
    } catch (e) {
      status.className = "status error";
      status.textContent = "The file was not copied: the browser refused the clipboard (" +
        (e && e.message ? e.message : String(e)) + "). Select the text above and copy it instead.";
    }
  });

  let nameTyped = Promise.resolve();
  $("create-name").addEventListener("input", () => {
    nameTyped = nameTyped.then(() => showCreateName()).then(() => { create.previewing = showPreview(); });
  });

  $("create-save-form").addEventListener("submit", async (event) => {
    event.preventDefault();
    const status = $("create-status");
    if (create.phase !== "done" && create.phase !== "comments") return;
    const name = $("create-name").value;
    const refusal = await engine.outputRefusal(name);
    if (refusal !== "") {
      status.className = "status error";
      status.textContent = refusal;
      $("create-name").focus();
      return;
    }
    // What is saved is the file the preview shows: made by kemforge for these answers and this
    // name, once.
    const made = await fileFor(create.answers, name);
    if (made.bytes !== null) {
      saveFile(made.name, made.bytes);
      create.dirty = false;
      keepState();
      status.className = "status";
      status.textContent = savedText(made.name, made.bytes);
    } else {
      status.className = "status error";
      status.textContent = made.said;
    }
  });

  return { renderSummary, renderSummaryList, showCreateName, showPreview, nameTyped: () => nameTyped };
})();
