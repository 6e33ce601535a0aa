// Create: the questionnaire is the library's, as data: each question with its text as the
// console prints it, its choices, its default and the answers it accepts. Each step runs it on
// the answers given so far; the first question that no answer reached is the next one (the same
// question again after an answer it rejects). Save runs the console program itself.
const createView = (() => {
  const { $ } = ui;
  const { state: create, setAnswers, restoreState, keepState, questionWords, promptOf, change, carryForward } = createState;
  const { renderSummary, renderSummaryList, showCreateName, showPreview } = createPreview;
  const { typeKey, giveQueuedKeys } = createKeys;

  // Thrown by a step's preparation that waits for the user's word: the view stays as it is.
  class WaitForYes extends Error {}

  let steps = Promise.resolve();
  function createStep(prepare) {
    create.busy++;
    document.body.dataset.busy = "1";
    steps = steps.then(async () => {
      try {
        if (prepare) await prepare();
        await createStepNow();
      } catch (e) {
        if (e instanceof WaitForYes) return;
        $("create-status").className = "status error";
        $("create-status").textContent = String(e);
      } finally {
        create.busy--;
        if (create.busy === 0) {
          giveQueuedKeys();
          if (create.busy === 0) document.body.dataset.busy = "0";
        }
      }
    });
    return steps;
  }

  // What a question takes, from its data: its choices' numbers, or its range of numbers.
  function takes(question) {
    if (question.choices.length > 0) {
      return "It takes the number of one of its choices: " + question.choices.map((c) => c.number).join(", ") + ".";
    }
    return "It takes a number from " + question.lowest + " to " + question.highest + ".";
  }


  async function createStepNow() {
    const count = create.answers.length;
    const result = await engine.questions(create.answers);
    // What the console shows after the last answer: the lines it tells since the question that
    // answer reached, then the next question.
    let shown = "";
    let lastRead = -1;
    let pending = null;
    let asked = 0;
    let rejected = false;
    let lastStatement = "";
    let told = "";  // the lines told since the last answer, without asking
    const readers = [];
    for (const event of result.events) {
      if (event.question) {
        const q = event.question;
        if (q.read < count) readers[q.read] = q;
        rejected = rejected || (q.read === count - 1 && q.rejected);
        if (asked === result.pending) {
          pending = q;
          shown += q.text;
          break;
        }
        lastRead = q.read;
        asked++;
      } else {
        lastStatement = event.statement;
        if (lastRead >= count - 1) {
          shown += event.statement;
          told += event.statement;
        }
      }
    }
    create.phase = result.phase;
    create.comments = result.comments || [];
    create.readers = readers;
    create.events = result.events;
    await showProgress(result);
    showHelp(pending ? pending.kind : create.phase === "comments" ? "comments" : null);
    // While comment lines are typed, the comment entry's prompt stays in view.
    if (create.phase === "comments" && shown === "") shown = lastStatement;
    showQuestion(shown.replace(/^\n+/, ""), pending);
    // The comment entry's own words are what its field takes, not a line told.
    if (create.phase === "comments" && told.endsWith(lastStatement)) told = told.slice(0, told.length - lastStatement.length);
    showForm(pending, create.phase === "done" || create.phase === "ended" ? "" : told, lastStatement);
    showChoices(pending);
    renderAnswers();
    await renderSummary();
    const field = $("create-answer");
    $("create-label").textContent = create.phase === "comments" ? "Comment line" : "Answer";
    $("create-prompt").textContent = pending ? promptOf(pending) : create.phase === "comments" ? shown.trim() : "";
    $("create-form").hidden = create.phase === "done" || create.phase === "ended";
    $("create-save").disabled = create.phase !== "done" && create.phase !== "comments";
    $("create-undo").disabled = create.history.length === 0;
    $("create-redo").disabled = create.future.length === 0;
    // Each says what it undoes or does again, and its keys.
    const last = (list) => list[list.length - 1];
    $("create-undo").title = create.history.length ? "Undo " + last(create.history).what + " (Ctrl+Z)" : "Nothing to undo";
    $("create-redo").title = create.future.length ? "Redo " + last(create.future).what + " (Ctrl+Shift+Z)" : "Nothing to redo";
    create.askedWords = pending ? questionWords(pending) : create.phase === "comments" ? "Comment line" : "";
    $("create-back").disabled = create.answers.length === 0;
    keepState();
    const status = $("create-status");
    status.className = "status";
    status.textContent = "";
    field.removeAttribute("aria-invalid");
    if (rejected) {
      field.setAttribute("aria-invalid", "true");
      status.className = "status error";
      status.textContent = "\u201c" + create.answers[count - 1] +
        "\u201d is not an answer the question takes: it is asked again." + (pending ? " " + takes(pending) : "");
    }
    await showCreateName();
    create.previewing = showPreview();
    const note = create.changeNote || "";
    create.changeNote = "";
    const back = create.focusAfter ? document.querySelector("[data-at='" + create.focusAfter + "'] button.change") : null;
    create.focusAfter = null;
    if (create.phase === "done") {
      status.textContent = "The questionnaire is complete. Name the file and save it.";
      // A change made in the summary leaves the focus where it was made, not at the top.
      if (back) back.focus();
      else $("create-name").focus();
    } else if (create.phase === "ended") {
      status.className = "status error";
      status.textContent = "The questionnaire ended here, as at the console: no file is written.";
      status.focus();
    } else {
      field.value = "";
      field.placeholder = pending && pending.default !== null ? String(pending.default) : "";
      field.focus();
      field.scrollIntoView({ block: "nearest" });
    }
    // What a change did, said where the focus goes.
    if (note !== "") status.textContent = note + (status.textContent ? " " + status.textContent : "");
    create.steps++;
  }

  // Where the questionnaire stands: "Question 5 of about 9" (the questions it asks when the rest
  // take their defaults, as the library counts them).
  async function showProgress(result) {
    let text = "";
    if (result.phase === "questions") {
      const asked = result.events.filter((e) => e.question).slice(0, result.pending);
      const number = asked.filter((e) => !e.question.rejected).length + 1;
      const total = Math.max(number, await engine.questionCount(create.answers));
      text = "Question " + number + " of about " + total;
    } else if (result.phase === "comments") {
      text = "Every question answered: comment lines now, an empty line ends them";
    } else if (result.phase === "done") {
      text = "Every question answered";
    }
    create.progress = text;
    $("create-progress").textContent = text;
  }

  // The few words on the question asked, from the page's table of them by kind.
  const questionHelp = JSON.parse($("question-help").textContent);
  function showHelp(kind) {
    const help = $("create-help");
    help.textContent = kind && questionHelp[kind] ? questionHelp[kind] : "";
    help.hidden = help.textContent === "";
  }

  // The question as a form, from the library's data: the lines told since the last answer, the
  // question's words, what it takes and what Enter alone gives. The console's own text stays
  // one click away, in its words and order.
  function showForm(question, told, statement) {
    const toldNow = told.trim().split("\n").map((line) => line.trim()).filter((line) => line !== "");
    $("create-told").textContent = toldNow.join("\n");
    $("create-told").hidden = toldNow.length === 0;
    let words = "";
    let takesText = "";
    if (question) {
      words = questionWords(question);
      const valid = question.default !== null && question.default >= question.lowest && question.default <= question.highest;
      const choice = valid ? question.choices.find((c) => c.number === question.default) : null;
      takesText = question.choices.length > 0 ? "Pick one of its choices, or type its number" : "A number from " + question.lowest + " to " + question.highest;
      if (valid) takesText += "; Enter alone takes " + question.default + (choice ? " (" + choice.text + ")" : "");
      takesText += ".";
    } else if (create.phase === "comments") {
      words = "Comment lines";
      takesText = statement.trim();
    }
    $("create-asked").textContent = words;
    $("create-asked").hidden = words === "";
    $("create-takes").textContent = takesText;
    $("create-takes").hidden = takesText === "";
  }

  // The console's text, its lines of numbered choices marked: the list of choices shows them.
  function showQuestion(text, question) {
    const view = $("create-question");
    view.textContent = "";
    // Nothing asked (the questionnaire complete): no empty box to tab to.
    $("create-console").hidden = text.trim() === "";
    const choiceLines = new Set((question ? question.choices : []).map((c) => c.number + " - " + c.text));
    for (const line of text.split(/(?<=\n)/)) {
      const span = document.createElement("span");
      span.textContent = line;
      if (choiceLines.has(line.trim())) span.className = "choice-line";
      view.appendChild(span);
    }
  }

  // The question's numbered choices, as buttons that type their number; the default marked.
  function showChoices(question) {
    const list = $("create-choices");
    list.textContent = "";
    list.hidden = !question || question.choices.length === 0;
    if (!question) return;
    for (const choice of question.choices) {
      const item = document.createElement("li");
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = choice.number + " - " + choice.text;
      if (choice.number === question.default) {
        const mark = document.createElement("span");
        mark.className = "default";
        mark.textContent = " (default)";
        button.appendChild(mark);
      }
      // One click is one answer: the second click of a double click would land on the next
      // question's list, drawn under the pointer once the first is answered; and while a step
      // runs, this list is the question already answered.
      button.addEventListener("click", (event) => {
        if (event.detail > 1 || create.busy > 0) return;
        typeKey({ line: String(choice.number) });
      });
      item.appendChild(button);
      list.appendChild(item);
    }
  }

  // What an answer line answered: the question's prompt, or a comment line.
  function answeredBy(index) {
    const q = create.readers[index];
    if (q) return { prompt: promptOf(q), rejected: q.rejected };
    return { prompt: "Comment line", rejected: false };
  }

  function renderAnswers() {
    const list = $("create-answers");
    list.textContent = "";
    create.answers.forEach((text, index) => {
      const item = document.createElement("li");
      item.dataset.at = "answers-" + index;
      const { prompt, rejected } = answeredBy(index);
      const question = document.createElement("span");
      question.className = "prompt";
      question.textContent = prompt + " ";
      item.appendChild(question);
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = text === "" ? "(Enter)" : text;
      button.setAttribute("aria-label", "Change the answer to " + prompt + " " +
        (text === "" ? "(Enter alone)" : text) + (rejected ? ", not taken" : ""));
      button.addEventListener("click", () => editAnswer(item, index));
      item.appendChild(button);
      if (rejected) {
        const note = document.createElement("span");
        note.className = "rejected";
        note.textContent = " not taken";
        item.appendChild(note);
      }
      list.appendChild(item);
    });
  }

  // An answer changed in place: a field in the list, Enter to keep the change, Escape to leave it.
  function editAnswer(item, index, words) {
    const { prompt } = answeredBy(index);
    // One answer changed at a time: any other change under way is left.
    if ($("create-edit")) {
      const at = item.dataset.at;
      renderAnswers();
      renderSummaryList();
      item = document.querySelector("[data-at='" + at + "']");
    }
    item.textContent = "";
    const form = document.createElement("form");
    form.className = "edit";
    const label = document.createElement("label");
    label.textContent = words || prompt;
    label.htmlFor = "create-edit";
    const field = document.createElement("input");
    field.id = "create-edit";
    field.value = create.answers[index];
    field.spellcheck = false;
    const keep = document.createElement("button");
    keep.type = "submit";
    keep.textContent = "Change";
    const leave = document.createElement("button");
    leave.type = "button";
    leave.textContent = "Cancel";
    form.append(label, field, keep, leave);
    // The question's own choices, with their words, or the numbers it takes.
    const q = create.readers[index];
    if (q && q.choices.length > 0) {
      const group = document.createElement("fieldset");
      group.className = "edit-choices";
      const legend = document.createElement("legend");
      legend.textContent = "Choices";
      group.appendChild(legend);
      for (const choice of q.choices) {
        const option = document.createElement("label");
        const radio = document.createElement("input");
        radio.type = "radio";
        radio.name = "create-edit-choice";
        radio.value = String(choice.number);
        radio.checked = field.value.trim() === String(choice.number) ||
          (field.value === "" && choice.number === q.default);
        radio.addEventListener("change", () => {
          field.value = radio.value;
          field.dispatchEvent(new Event("input"));
        });
        option.append(radio, " " + choice.number + " - " + choice.text +
          (choice.number === q.default ? " (default)" : ""));
        group.appendChild(option);
      }
      form.appendChild(group);
    } else if (q) {
      const range = document.createElement("p");
      range.className = "edit-range";
      range.id = "create-edit-range";
      range.textContent = "Takes a number from " + q.lowest + " to " + q.highest +
        (q.default !== null && q.default >= q.lowest && q.default <= q.highest ? "; Enter alone keeps " + q.default : "") + ".";
      form.appendChild(range);
      field.setAttribute("aria-describedby", range.id);
    }
    item.appendChild(form);
    const cancel = () => {
      renderAnswers();
      renderSummaryList();
      if (!$("create-form").hidden) $("create-answer").focus();
      else $("create-name").focus();
    };
    leave.addEventListener("click", cancel);
    field.addEventListener("keydown", (event) => { if (event.key === "Escape") cancel(); });
    let asked = null;  // the answers the change drops, once said
    form.addEventListener("submit", (event) => {
      event.preventDefault();
      const changed = field.value;
      const confirmed = asked !== null && asked.value === changed;
      createStep(async () => {
        const dropped = await change(index, changed, confirmed);
        if (dropped.length === 0) {
          if (item.dataset.at && item.dataset.at.startsWith("summary-")) create.focusAfter = "summary-" + index;
          return;
        }
        // Said before anything is dropped: the change waits for a second Change.
        asked = { value: changed };
        let warning = form.querySelector(".drops");
        if (!warning) {
          warning = document.createElement("p");
          warning.className = "drops warning";
          warning.id = "create-edit-drops";
          warning.setAttribute("role", "alert");
          form.appendChild(warning);
          field.setAttribute("aria-describedby", warning.id);
        }
        warning.textContent = "This change drops " + (dropped.length === 1 ? "an answer" : dropped.length + " answers") +
          " no question takes after it: " + dropped.map((a) => a.words + " " + (a.text === "" ? "(Enter)" : a.text)).join("; ") +
          ". Press Change again to drop " + (dropped.length === 1 ? "it" : "them") + ", or Cancel.";
        keep.textContent = "Change and drop";
        throw new WaitForYes();
      });
    });
    field.addEventListener("input", () => {
      if (asked === null) return;
      asked = null;
      keep.textContent = "Change";
      const warning = form.querySelector(".drops");
      if (warning) warning.remove();
      if ($("create-edit-range")) field.setAttribute("aria-describedby", "create-edit-range");
      else field.removeAttribute("aria-describedby");
    });
    field.focus();
    field.select();
  }


  function answer(text) {
    $("create-answer").value = "";
    setAnswers(create.answers.concat([text]), true, "the answer \u201c" + text + "\u201d" +
      (create.askedWords ? " to \u201c" + create.askedWords + "\u201d" : ""));
    createStep(create.carried ? carryForward : undefined);
  }


  $("create-restart").addEventListener("click", () => {
    create.openedFile = null;
    if (create.answers.length > 0) setAnswers([], false, "Start again");
    create.dirty = false;
    create.queue.length = 0;
    $("create-opened").hidden = true;
    createStep();
  });
  $("create-back").addEventListener("click", () => {
    if (create.answers.length === 0) return;
    setAnswers(create.answers.slice(0, -1), false, "Back");
    createStep();
  });
  // The largest file the page takes as answers or opens in Create: far more than any
  // questionnaire's answers with their comment lines, and little enough that reading it and
  // finding its answers keep the tab's memory small. A larger file is refused before it is read.
  const LARGEST_ANSWERS = 1 << 20;
  function tooLarge(file, what) {
    if (file.size <= LARGEST_ANSWERS) return "";
    return file.name + " is " + (file.size / 1e6).toFixed(1) + " MB: too large to be " + what +
      " (the page takes up to 1 MB, comment lines included). The Check view reads a file of any size.";
  }
  function refuseFile(text) {
    const status = $("create-status");
    status.className = "status error";
    status.textContent = text;
    status.focus();
  }

  $("create-load").addEventListener("change", async (event) => {
    const file = event.target.files[0];
    event.target.value = "";  // the same file picked again is read again
    if (!file) return;
    showPicked("create-load", file);
    const large = tooLarge(file, "a questionnaire's answers");
    if (large !== "") {
      refuseFile(large);
      return;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    let text;
    try {
      text = new TextDecoder("utf-8", { fatal: true }).decode(bytes);
    } catch (e) {
      refuseFile(file.name + " is not UTF-8 text, and answers are lines of text: the page takes a " +
        "file of answers as kemforge's Save answers writes it, one answer a line.");
      return;
    }
    // A description file picked here by mistake is opened as one.
    const path = await engine.inputPath(file.name);
    const found = await engine.answersOf(path, bytes, false);
    if (found.accepted) {
      await openInCreate(file, bytes);
      $("create-status").textContent = file.name + " is a description file, not answers: it is opened as one. " +
        $("create-status").textContent;
      return;
    }
    const answers = text.replace(/\r\n/g, "\n").split("\n");
    if (answers.length > 0 && answers[answers.length - 1] === "") answers.pop();
    create.openedFile = null;  // no longer the answers of a file opened
    setAnswers(answers, false, "the answers loaded from " + file.name);
    createStep();
  });

  // The file a picker took, named beside it: the browser's own words stay "No file chosen" once
  // the page has read the file and cleared the picker so that it can be picked again.
  function showPicked(id, file) {
    const shown = document.querySelector("[data-picked='" + id + "']");
    if (shown) shown.textContent = file ? " " + file.name : "";
  }

  // An existing file opened in Create: kemcheck's library finds the answers that make kemforge
  // write it again, and they become the questionnaire's answers, each one changeable. Where no
  // answers recreate it, the library's reasons are shown, and its form of the lines offered
  // where that recreates the description.
  async function openInCreate(file, read) {
    try {
      showPicked("create-open", file);
      const large = read ? "" : tooLarge(file, "a file kemforge writes from answers typed in the page");
      if (large !== "") refuseFile(large);
      else await openFile(file, read || new Uint8Array(await file.arrayBuffer()));
    } finally {
      create.opened++;
    }
  }
  async function openFile(file, bytes) {
    const path = await engine.inputPath(file.name);
    const box = $("create-opened");
    const reasons = $("create-opened-reasons");
    const report = $("create-opened-report");
    const normalize = $("create-normalize");
    reasons.textContent = "";
    report.hidden = true;
    normalize.hidden = true;
    $("create-trim").hidden = true;
    box.hidden = true;
    const take = (found, note) => {
      return createStep(async () => {
        // What kemcheck says of the file as opened, field by field: the preview says what
        // the answers change against it.
        const explained = await engine.check({ args: ["--explain", "--", path], files: { [path]: bytes }, readFiles: false });
        create.openedFile = { name: file.name, explained: engine.text(explained.stdout) };
        const nameBefore = $("create-name").value;
        setAnswers(found.answers.replace(/\n$/, "").split("\n"), false, "opening " + file.name);
        create.history[create.history.length - 1].name = nameBefore;  // Undo gives it back
        // The name the file gives itself in its header: a browser saves a second copy of
        // ROUTER.KEM as "router (1).KEM", whose 8.3 form is another name.
        $("create-name").value = found.header_name || file.name;
        box.hidden = note === "";
        $("create-opened-text").textContent = note;
      }).then(() => {
        $("create-status").className = "status";
        $("create-status").textContent = "Opened " + file.name + ": the answers that make kemforge write it " +
          "again are below. Change any of them, then save. " + $("create-status").textContent;
      });
    };
    const found = await engine.answersOf(path, bytes, false);
    if (found.accepted && found.found && !found.utf8) {
      box.hidden = false;
      $("create-opened-text").textContent = "The comment lines of " + file.name + " hold bytes that " +
        "are not UTF-8 text, and the page types its answers as UTF-8 text: it cannot write that " +
        "file again. kemcheck --answers, at the console, gives its answers byte for byte.";
      return;
    }
    if (found.accepted && found.found) {
      await take(found, "");
      return;
    }
    box.hidden = false;
    if (!found.accepted) {
      $("create-opened-text").textContent = "kemforge does not read " + file.name + " as a description file:";
      const said = await engine.check({ args: ["--", path], files: { [path]: bytes }, readFiles: false });
      report.textContent = engine.text(said.stdout);
      report.hidden = false;
      box.focus();
      return;
    }
    $("create-opened-text").textContent = "No answers make kemforge write " + file.name + " again:";
    for (const reason of found.reasons) {
      const item = document.createElement("li");
      item.textContent = reason;
      reasons.appendChild(item);
    }
    const normalized = await engine.answersOf(path, bytes, true);
    if (normalized.found) {
      normalize.hidden = false;
      normalize.onclick = () => {
        const lines = normalized.changed.map((change) => "line " + change.trim());
        take(normalized, "Opened in kemforge's form of its lines, which describes the same: " + lines.join("; "));
      };
    }
    // Empty lines at the end, which kemforge never writes: the file without them is offered.
    const trimmed = found.without_empty_end || normalized.without_empty_end;
    const trim = $("create-trim");
    trim.hidden = !trimmed || normalized.found;
    if (trimmed && !normalized.found) {
      const what = trimmed.lines === 1 ? "the empty line" : "the " + trimmed.lines + " empty lines";
      trim.textContent = "Leave out " + what + " at the end";
      trim.onclick = () => take({ answers: trimmed.answers, header_name: found.header_name },
        "Opened without " + what + " at its end, which kemforge never writes: saved, the file ends at its last line.");
    }
  }
  $("create-open").addEventListener("change", (event) => {
    const file = event.target.files[0];
    event.target.value = "";  // the same file picked again is read again
    if (file) openInCreate(file);
  });

  // ---- what the other views and the tests use ----

  // The answers given as if loaded, then the step that shows them.
  function giveAnswers(answers) {
    return createStep(() => { setAnswers(answers.slice(), false, "the answers given"); });
  }

  // A few words for a first visit, until they are put away.
  const INTRO = "kemforge.intro";
  try {
    $("intro").hidden = localStorage.getItem(INTRO) === "seen";
  } catch (e) {
    $("intro").hidden = false;
  }
  $("intro-close").addEventListener("click", () => {
    $("intro").hidden = true;
    try {
      localStorage.setItem(INTRO, "seen");
    } catch (e) {
      // storage refused: shown again next time
    }
    $(create.phase === "done" ? "create-name" : "create-answer").focus();
  });

  return {
    state: create,
    start: () => { const restored = restoreState(); return createStep().then(() => restored); },
    step: createStep,
    giveAnswers,
    openFile: openInCreate,
    idle: () => steps.then(() => createPreview.nameTyped()).then(() => create.previewing).then(() => create.steps),
    // For the keys, which answer, and the summary, whose rows change an answer in place.
    answer,
    editAnswer,
  };
})();
