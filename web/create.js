// Create: the questionnaire is the library's, as data: each question with its text as the
// console prints it, its choices, its default and the answers it accepts. Each step runs it on
// the answers given so far; the first question that no answer reached is the next one (the same
// question again after an answer it rejects). Save runs the console program itself.
//
// Keys typed while a step runs wait in create.queue and are given afterwards, one answer per
// step, in the order they came: the field is never read after a later key arrived.
const createView = (() => {
  const { $, pageEnv, saveFile, savedText, showShortName } = ui;

  const create = {
    answers: [], phase: "questions", readers: [], queue: [], busy: 0,
    history: [], future: [],  // the answers before each change (Undo), and those undone (Redo)
    dirty: false,  // changed since the file or the answers were last saved
    steps: 0,  // steps shown so far
    opened: 0,  // files opened so far
    progress: "",
    events: [],  // the questionnaire's events for the answers shown
    preview: null,  // {key, made}: the file as Save writes it for these answers and this name
    previews: 0,  // previews shown so far
    // After a change that asks something new: the later answers not yet given again, each to
    // be given to its question (the same question of the same side) once the questionnaire
    // asks it, and the comment lines once it asks for them. {later: [{key, text, words}],
    // comments: [text]}, or null.
    carried: null,
  };

  // Every change of the answers goes through here, so that it can be undone.
  // what: the change in a few words, for the Undo and Redo buttons' titles.
  function setAnswers(answers, keepCarried, what) {
    const before = create.answers.slice();
    before.what = what || "the last change";
    create.history.push(before);
    create.future.length = 0;
    create.answers = answers;
    create.dirty = true;
    if (!keepCarried) create.carried = null;
  }

  // The answers, the names and the comment lines, kept in the browser across a reload.
  const STORE = "kemforge.page";
  function keepState() {
    try {
      localStorage.setItem(STORE, JSON.stringify({
        answers: create.answers, dirty: create.dirty,
        createName: $("create-name").value, joinName: $("join-name").value, joinComments: $("join-comments").value,
      }));
    } catch (e) {
      // storage refused (private mode, full): the page works on without it
    }
  }
  function restoreState() {
    let kept = null;
    try {
      kept = JSON.parse(localStorage.getItem(STORE) || "null");
    } catch (e) {
      kept = null;
    }
    if (!kept || typeof kept !== "object") return false;
    const strings = (a) => Array.isArray(a) && a.every((x) => typeof x === "string");
    if (strings(kept.answers)) create.answers = kept.answers;
    create.dirty = kept.dirty === true && create.answers.length > 0;
    for (const [id, key] of [["create-name", "createName"], ["join-name", "joinName"], ["join-comments", "joinComments"]]) {
      if (typeof kept[key] === "string") $(id).value = kept[key];
    }
    return create.answers.length > 0;
  }
  window.addEventListener("beforeunload", (event) => {
    keepState();
    if (!create.dirty) return;
    event.preventDefault();
    event.returnValue = "";
  });
  for (const id of ["create-name", "join-name", "join-comments"]) $(id).addEventListener("input", keepState);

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

  // What names the question where its answer is typed or shown: its words, and the value its
  // brackets show ("What is the router hardware platform? [2]"). Not the console's last line,
  // which may be a menu's closing ":" or the end of a list of choices.
  function promptOf(question) {
    const shown = question.default === null || question.default === undefined ? "" : " [" + question.default + "]";
    return questionWords(question) + shown;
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

  // What a change of answer index leaves to give again: each later answer the questionnaire
  // took, by the question it answered (its kind and side), and the comment lines.
  function laterAnswers(index) {
    const later = [];
    const comments = [];
    for (let j = index + 1; j < create.answers.length; j++) {
      const q = create.readers[j];
      if (q) {
        if (!q.rejected) later.push({ key: q.kind + "/" + q.side, text: create.answers[j], words: promptOf(q) });
      } else {
        comments.push(create.answers[j]);
      }
    }
    return { later, comments };
  }

  // The answers carried on: each later answer given to its question as the questionnaire asks
  // it, the comment lines once it asks for them. Stops at a question no carried answer fits
  // (it is asked), and where the questionnaire does not take a carried answer (that answer is
  // dropped, and the question asked). With byDefault, a question no carried answer fits takes
  // Enter alone (its lowest answer where it has no default), to foresee what the change drops.
  // Gives {answers, dropped}; carried keeps what is still to be given.
  async function carryOn(answers, carried, byDefault) {
    answers = answers.slice();
    const dropped = [];
    let given = null;  // the carried answer given last, until the questionnaire has read it
    for (let guard = 0; guard < 64 + 2 * answers.length; guard++) {
      const result = await engine.questions(answers);
      if (given !== null) {
        const reader = result.events.filter((e) => e.question).map((e) => e.question)
          .find((q) => q.read === answers.length - 1);
        if (reader && reader.rejected) {
          answers.pop();
          dropped.push(given);
          given = null;
          continue;
        }
        given = null;
      }
      if (result.phase === "questions") {
        const asked = result.events.filter((e) => e.question)[result.pending].question;
        const fit = carried.later.findIndex((a) => a.key === asked.kind + "/" + asked.side);
        if (fit >= 0) {
          given = carried.later.splice(fit, 1)[0];
          answers.push(given.text);
        } else if (byDefault) {
          const takesDefault = asked.default !== null && asked.default >= asked.lowest && asked.default <= asked.highest;
          answers.push(takesDefault ? "" : String(asked.lowest));
        } else {
          break;
        }
      } else if (result.phase === "comments" && carried.comments.length > 0) {
        answers = answers.concat(carried.comments.splice(0));
      } else {
        // The questions are behind, and no more comment lines are asked (an empty one ended
        // them): what is still carried is dropped.
        dropped.push(...carried.later.splice(0));
        dropped.push(...carried.comments.splice(0).filter((text) => text !== "")
          .map((text) => ({ key: null, text, words: "Comment line" })));
        carried.comments.length = 0;
        break;
      }
    }
    return { answers, dropped };
  }

  // A change of answer index to changed: the answers before it, the change, then the later
  // answers carried on; what no later answer fits is asked, and the rest follow once it is
  // answered. Before an answer is dropped the page says which, and the change waits for a yes.
  async function change(index, changed, confirmed) {
    const prefix = create.answers.slice(0, index).concat([changed]);
    if (!confirmed) {
      const foreseen = laterAnswers(index);
      const { dropped } = await carryOn(prefix, foreseen, true);
      if (dropped.length > 0) return dropped;
    }
    const carried = laterAnswers(index);
    const { answers, dropped } = await carryOn(prefix, carried, false);
    const q = create.readers[index];
    setAnswers(answers, false, "the change of " + (q ? questionWords(q) : "a comment line"));
    create.carried = carried.later.length + carried.comments.length > 0 ? carried : null;
    create.changeNote = "Changed \u201c" + (q ? questionWords(q) : "Comment line") + "\u201d to \u201c" + changed + "\u201d" +
      (carried.later.length + carried.comments.length === 0 && dropped.length === 0 ? "; every later answer is kept." : ".") +
      (changeNote(dropped) ? " " + changeNote(dropped) : "");
    return [];
  }

  function changeNote(dropped) {
    const carried = create.carried;
    let note = "";
    if (carried) {
      note = "The change asks something new: answer it, and the " +
        (carried.later.length + carried.comments.length) + " later answers that still fit follow.";
    }
    if (dropped.length > 0) {
      note += (note ? " " : "") + "Dropped, no question takes it now: " +
        dropped.map((a) => a.words + " " + (a.text === "" ? "(Enter)" : a.text)).join("; ") + ".";
    }
    return note;
  }

  // After an answer typed while later answers are carried: they follow where they fit.
  async function carryForward() {
    const carried = create.carried;
    if (!carried) return;
    const { answers, dropped } = await carryOn(create.answers, carried, false);
    create.answers = answers;
    if (carried.later.length + carried.comments.length === 0) create.carried = null;
    create.changeNote = changeNote(dropped);
    if (!create.carried && dropped.length === 0) create.changeNote = "The later answers that still fit are given again.";
  }

  function answer(text) {
    $("create-answer").value = "";
    setAnswers(create.answers.concat([text]), true, "the answer \u201c" + text + "\u201d" +
      (create.askedWords ? " to \u201c" + create.askedWords + "\u201d" : ""));
    createStep(create.carried ? carryForward : undefined);
  }

  // ---- keys at the answer field, in order however fast they come ----

  function typeKey(item) {
    create.queue.push(item);
    if (create.busy === 0) giveQueuedKeys();
  }

  function insertText(field, text) {
    field.setRangeText(text, field.selectionStart, field.selectionEnd, "end");
    field.dispatchEvent(new Event("input"));
  }

  // The keys that edit the answer field or move in it, which wait while a step runs.
  function editingKey(event) {
    if ((event.ctrlKey || event.metaKey) && !event.altKey) return event.key.toLowerCase() === "a";
    if (event.ctrlKey || event.metaKey || event.altKey) return false;
    return ["Backspace", "Delete", "Home", "End", "ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown"].includes(event.key);
  }

  // An editing key given to the field, as a one-line field takes it.
  function editKey(field, item) {
    const length = field.value.length;
    const start = field.selectionStart;
    const end = field.selectionEnd;
    const backward = field.selectionDirection === "backward";
    const anchor = backward ? end : start;
    const focus = backward ? start : end;
    const clamp = (at) => Math.max(0, Math.min(length, at));
    if (item.all) {
      field.setSelectionRange(0, length, "forward");
    } else if (item.key === "Backspace" || item.key === "Delete") {
      if (start !== end) field.setRangeText("", start, end, "end");
      else if (item.key === "Backspace" && start > 0) field.setRangeText("", start - 1, start, "end");
      else if (item.key === "Delete" && start < length) field.setRangeText("", start, start + 1, "end");
      field.dispatchEvent(new Event("input"));
    } else {
      let to;
      if (item.key === "Home" || item.key === "ArrowUp") to = 0;
      else if (item.key === "End" || item.key === "ArrowDown") to = length;
      else if (item.key === "ArrowLeft") to = item.shift || start === end ? clamp(focus - 1) : start;
      else to = item.shift || start === end ? clamp(focus + 1) : end;
      if (item.shift) field.setSelectionRange(Math.min(anchor, to), Math.max(anchor, to), to < anchor ? "backward" : "forward");
      else field.setSelectionRange(to, to);
    }
  }

  // Gives the waiting keys to the field that takes them now: the answer field while questions or
  // comment lines are asked, the name field once the questionnaire is complete. An Enter ends
  // the answer and starts a step; the keys after it wait for the step's end.
  function giveQueuedKeys() {
    while (create.queue.length > 0 && create.busy === 0) {
      const item = create.queue.shift();
      const asking = create.phase === "questions" || create.phase === "comments";
      const field = asking ? $("create-answer") : create.phase === "done" ? $("create-name") : null;
      if (field === null) {
        create.queue.length = 0;  // the questionnaire ended: nothing takes keys
        break;
      }
      if (item.text !== undefined) {
        insertText(field, item.text);
      } else if (item.key !== undefined) {
        editKey(field, item);
      } else if (item.lines !== undefined) {
        if (asking) answerLines(field, item.lines);
        else create.queue.unshift(...keysOf(item.lines));
      } else if (item.line !== undefined) {
        if (asking) answer(item.line);
      } else if (item.enter) {
        if (asking) answer(field.value);
        else $("create-save-form").requestSubmit();
      }
    }
  }

  const answerField = $("create-answer");
  answerField.addEventListener("keydown", (event) => {
    if (event.isComposing) return;
    if (event.key === "Enter") {
      event.preventDefault();
      typeKey({ enter: true });
    } else if (create.busy > 0 && editingKey(event)) {
      // An editing key waits with the characters typed before it, and acts on the field as
      // they leave it: in the order typed.
      event.preventDefault();
      create.queue.push({ key: event.key, shift: event.shiftKey, all: event.key.toLowerCase() === "a" });
    }
  });
  answerField.addEventListener("beforeinput", (event) => {
    if (create.busy === 0 || event.inputType !== "insertText" || !event.data) return;
    event.preventDefault();
    for (const c of event.data) create.queue.push({ text: c });
  });
  // Pasted lines are typed lines: each line end an Enter.
  // Lines pasted at once are answered in one step (a step a line made a paste of hundreds of
  // comment lines wait on hundreds of runs); what follows the last line end is typed text.
  answerField.addEventListener("paste", (event) => {
    const text = event.clipboardData.getData("text");
    if (create.busy === 0 && !/[\r\n]/.test(text)) return;
    event.preventDefault();
    const parts = text.replace(/\r\n?/g, "\n").split("\n");
    const tail = parts.pop();
    if (parts.length > 0) create.queue.push({ lines: parts });
    for (const c of tail) create.queue.push({ text: c });
    if (create.busy === 0) giveQueuedKeys();
  });
  // The keys that type lines: each character, then Enter.
  function keysOf(lines) {
    const keys = [];
    for (const line of lines) {
      for (const c of line) keys.push({ text: c });
      keys.push({ enter: true });
    }
    return keys;
  }

  // Lines answered at once, the first one completing what the field holds. Where the
  // questionnaire is complete before their end, the lines after are typed on, as keys are.
  function answerLines(field, lines) {
    if (create.carried || lines.length === 1) {
      create.queue.unshift(...keysOf(lines));
      return;
    }
    insertText(field, lines[0]);
    const given = [field.value].concat(lines.slice(1));
    field.value = "";
    const base = create.answers.length;
    setAnswers(create.answers.concat(given), true, "the " + given.length + " lines pasted");
    createStep(async () => {
      const finished = async (n) => {
        const phase = (await engine.questions(create.answers.slice(0, n))).phase;
        return phase === "done" || phase === "ended";
      };
      const total = create.answers.length;
      if (!(await finished(total))) return;
      let low = base + 1;
      let high = total;
      while (low < high) {
        const middle = Math.floor((low + high) / 2);
        if (await finished(middle)) high = middle;
        else low = middle + 1;
      }
      const rest = create.answers.slice(low);
      create.answers = create.answers.slice(0, low);
      create.queue.unshift(...keysOf(rest));
    });
  }
  $("create-form").addEventListener("submit", (event) => {
    event.preventDefault();
    typeKey({ enter: true });
  });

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
  // Undo takes the answers back from the history, redo from the future; each keeps the answers
  // it leaves in the other.
  function travel(from, to) {
    if (from.length === 0) return;
    const entry = from.pop();
    // An entry that a change of the name came with (a file opened) gives the name back too.
    if (entry.name !== undefined) {
      create.answers.name = $("create-name").value;
      $("create-name").value = entry.name;
    }
    create.answers.what = entry.what;  // what the way back (or forth) does again
    to.push(create.answers);
    create.answers = entry;
    create.carried = null;
    create.dirty = true;
    createStep();
  }
  $("create-undo").addEventListener("click", () => travel(create.history, create.future));
  $("create-redo").addEventListener("click", () => travel(create.future, create.history));
  // Ctrl+Z and Ctrl+Shift+Z (or Ctrl+Y) undo and redo answers, except in a field that holds
  // text, where they undo the typing as a field does.
  document.addEventListener("keydown", (event) => {
    if (!(event.ctrlKey || event.metaKey) || event.altKey || $("create").hidden) return;
    const key = event.key.toLowerCase();
    if (key !== "z" && key !== "y") return;
    const target = event.target;
    const textField = target.tagName === "TEXTAREA" ||
      target.tagName === "INPUT" && !["file", "radio", "checkbox", "button", "submit"].includes(target.type);
    if (textField && target.value !== "") return;
    event.preventDefault();
    if (key === "y" || event.shiftKey) travel(create.future, create.history);
    else travel(create.history, create.future);
  });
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

  // ---- the summary: every question by its words beside its answer ----

  // A question's words: the first line of its text up to its question mark, without the
  // choices, the brackets or the colon where the answer is typed.
  function questionWords(question) {
    const first = question.text.replace(/^\s+/, "").split("\n")[0];
    const mark = first.indexOf("?");
    if (mark >= 0) return first.slice(0, mark + 1);
    return first.replace(/\s*(\[[^\]]*\])?\s*:?\s*$/, "");
  }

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
      change.addEventListener("click", () => editAnswer(item, row.index, row.words));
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
    idle: () => steps.then(() => nameTyped).then(() => create.previewing).then(() => create.steps),
  };
})();
