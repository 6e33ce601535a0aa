// Create's keys: what is typed at the answer field, in order however fast it comes, and the
// keys of Undo and Redo. Keys typed while a step runs wait in the state's queue and are given
// afterwards, one answer per step, in the order they came: the field is never read after a
// later key arrived.
const createKeys = (() => {
  const { $ } = ui;
  const { state: create, setAnswers } = createState;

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
        if (asking) createView.answer(item.line);
      } else if (item.enter) {
        if (asking) createView.answer(field.value);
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
    createView.step(async () => {
      // The library says where the questionnaire was complete, if it was: the lines it did
      // not read are typed on.
      const result = await engine.questions(create.answers);
      if (result.phase !== "done" && result.phase !== "ended") return;
      const used = Math.max(base + 1, result.used);
      const rest = create.answers.slice(used);
      create.answers = create.answers.slice(0, used);
      create.queue.unshift(...keysOf(rest));
    });
  }
  $("create-form").addEventListener("submit", (event) => {
    event.preventDefault();
    typeKey({ enter: true });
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
    createView.step();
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

  return { typeKey, giveQueuedKeys };
})();
