// Create's state: the answers and what the questionnaire made of them, every change of the
// answers (so that it can be undone), what the browser keeps across a reload, and the later
// answers carried on after a change. What a question's data says in words is here too, for
// every part of the view reads it.
const createState = (() => {
  const { $ } = ui;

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

  // A question's words: the first line of its text up to its question mark, without the
  // choices, the brackets or the colon where the answer is typed.
  function questionWords(question) {
    const first = question.text.replace(/^\s+/, "").split("\n")[0];
    const mark = first.indexOf("?");
    if (mark >= 0) return first.slice(0, mark + 1);
    return first.replace(/\s*(\[[^\]]*\])?\s*:?\s*$/, "");
  }

  // What names the question where its answer is typed or shown: its words, and the value its
  // brackets show ("What is the router hardware platform? [2]"). Not the console's last line,
  // which may be a menu's closing ":" or the end of a list of choices.
  function promptOf(question) {
    const shown = question.default === null || question.default === undefined ? "" : " [" + question.default + "]";
    return questionWords(question) + shown;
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

  return { state: create, setAnswers, keepState, restoreState, questionWords, promptOf, change, carryForward };
})();
