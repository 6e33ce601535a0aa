// The page: presentation only. Every question, choice, default, message and byte comes from
// the console programs themselves, compiled to WebAssembly and run afresh for each step.
"use strict";

// ---- running the programs ----
// These functions are also the body of the worker that runs the programs off the page's main
// thread (their source is handed to it), so they use nothing but their arguments.

function bytesOf(value) {
  if (value instanceof Uint8Array) return value;
  if (value === undefined || value === null) return new Uint8Array();
  return new TextEncoder().encode(String(value));
}

// Lays out {path: bytes} under dir; a path with a trailing '/' is a folder.
function layOut(FS, dir, files) {
  for (const [path, data] of Object.entries(files || {})) {
    const parts = path.split("/").filter((p) => p !== "");
    if (parts.length === 0 || parts.some((p) => p === "." || p === "..")) {
      throw new Error("kemforge.run: not a relative path: " + JSON.stringify(path));
    }
    let at = dir;
    const folders = path.endsWith("/") ? parts : parts.slice(0, -1);
    for (const folder of folders) {
      at += "/" + folder;
      if (!FS.analyzePath(at).exists) FS.mkdir(at);
    }
    if (!path.endsWith("/")) FS.writeFile(dir + "/" + parts.join("/"), bytesOf(data));
  }
}

// The folder's files after a run, read from the file system's own nodes: the names as the
// folder holds them, the bytes as each node holds them. (Reading by path once the program
// has ended gave stale bytes after a rename.)
function readBack(FS, folder, prefix, found) {
  for (const name of Object.keys(folder.contents).sort()) {
    const node = folder.contents[name];
    if (FS.isDir(node.mode)) {
      found[prefix + name + "/"] = new Uint8Array();
      readBack(FS, node, prefix + name + "/", found);
    } else if (FS.isFile(node.mode)) {
      const data = node.contents || [];
      const used = node.usedBytes !== undefined ? node.usedBytes : data.length;
      found[prefix + name] = Uint8Array.from(data.subarray ? data.subarray(0, used) : data.slice(0, used));
    }
  }
  return found;
}

// Runs one program as on a console: {args, stdin, files, env} -> {status, stdout, files}.
async function runProgram(factory, { args = [], stdin, files = {}, env = {} } = {}) {
  const input = bytesOf(stdin);
  const out = [];
  const err = [];
  let position = 0;
  let status = null;
  const module = await factory({
    noInitialRun: true,
    stdin: () => null,  // replaced below by a reader of whole lines
    stdout: (c) => { if (c !== null) out.push(c & 255); },
    stderr: (c) => { if (c !== null) err.push(c & 255); },
    onExit: (code) => { status = code; },
    // The C library reads its environment once, as the module starts: set before that.
    preRun: [(m) => { for (const [name, value] of Object.entries(env || {})) m.ENV[name] = String(value); }],
  });
  const FS = module.FS;
  // Standard input gives at most one line to each read, as a console does, so that each line
  // the program asks for is seen: reads[i] is how much it had printed when it asked for line
  // i (from 0), the line after the last one given included.
  const reads = [];
  let linesGiven = 0;
  const stdinStream = FS.getStream(0);
  const oneLine = Object.assign({}, stdinStream.stream_ops);
  oneLine.read = (stream, buffer, offset, length) => {
    if (reads.length === linesGiven) reads.push(out.length);
    let n = 0;
    while (n < length && position < input.length) {
      const c = input[position++];
      buffer[offset + n++] = c;
      if (c === 10) {
        linesGiven++;
        break;
      }
    }
    return n;
  };
  stdinStream.stream_ops = oneLine;
  const work = "/run";
  FS.mkdir(work);
  layOut(FS, work, files);
  FS.chdir(work);
  try {
    const returned = module.callMain(args.map(String));
    if (status === null && typeof returned === "number") status = returned;
  } catch (e) {
    if (e && e.name === "ExitStatus") status = e.status;
    else if (e !== "unwind") throw e;
  }
  return {
    status: status === null ? 0 : status,
    stdout: Uint8Array.from(out),
    stderr: Uint8Array.from(err),
    reads,
    files: readBack(FS, FS.lookupPath(work).node, "", {}),
  };
}

// The worker's answer to a run: {id, program, options} -> {id, result} or {id, error}.
function workerMain() {
  self.onmessage = async (event) => {
    const { id, program, options } = event.data;
    try {
      const result = await runProgram(program === "kemcheck" ? kemcheckModule : kemforgeModule, options);
      const moved = [result.stdout.buffer, result.stderr.buffer];
      for (const data of Object.values(result.files)) moved.push(data.buffer);
      self.postMessage({ id, result }, moved);
    } catch (e) {
      self.postMessage({ id, error: String(e && e.stack ? e.stack : e) });
    }
  };
}

const kemforge = (() => {
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();

  // The programs run in a worker of their own, so that a long run (a check of a large file)
  // never holds up the page; one worker for every run, its runs answered by their ids. Where a
  // worker cannot start, they run here.
  let worker;
  const waiting = new Map();
  let nextId = 0;
  function startWorker() {
    try {
      const programs = ["program-kemforge", "program-kemcheck"].map((id) => document.getElementById(id).textContent);
      const source = programs.join("\n;\n") + "\n;\n" +
        [bytesOf, layOut, readBack, runProgram, workerMain].map(String).join("\n") + "\nworkerMain();\n";
      const url = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
      const started = new Worker(url);
      started.onmessage = (event) => {
        const { id, result, error } = event.data;
        const promise = waiting.get(id);
        waiting.delete(id);
        if (error !== undefined) promise.reject(new Error(error));
        else promise.resolve(result);
      };
      started.onerror = () => {
        // A worker that fails gives its runs to the page.
        for (const promise of waiting.values()) promise.retry();
        waiting.clear();
        worker = null;
      };
      return started;
    } catch (e) {
      return null;
    }
  }
  function runSomewhere(program, options) {
    if (worker === undefined) worker = startWorker();
    const here = () => runProgram(program === "kemcheck" ? kemcheckModule : kemforgeModule, options);
    if (worker === null) return here();
    return new Promise((resolve, reject) => {
      const id = nextId++;
      waiting.set(id, { resolve, reject, retry: () => here().then(resolve, reject) });
      const given = {};
      for (const [path, data] of Object.entries(options.files || {})) given[path] = bytesOf(data);
      worker.postMessage({ id, program, options: Object.assign({}, options, { stdin: bytesOf(options.stdin), files: given }) });
    });
  }

  // The library's small calls, from text to text, in one module kept for them all: they hold
  // nothing from one call to the next.
  let library = null;
  async function call(name, argument) {
    if (library === null) {
      library = await kemforgeModule({ noInitialRun: true, print: () => {}, printErr: () => {} });
    }
    const m = library;
    const size = m.lengthBytesUTF8(argument) + 1;
    const pointer = m._malloc(size);
    m.stringToUTF8(argument, pointer, size);
    const result = m.UTF8ToString(m["_kemforge_" + name](pointer));
    m._free(pointer);
    return result;
  }

  // The bytes a user types at the console for these lines: each line and its line end.
  async function typedText(lines) {
    return encoder.encode(JSON.parse(await call("typed_text", JSON.stringify(lines))));
  }

  // The bytes a user types at the comment entry for a text of comment lines, the empty line
  // that ends the entry included.
  async function commentText(text) {
    return encoder.encode(JSON.parse(await call("comment_text", text)));
  }

  // The questionnaire as data, from the library: kemforge_questions in a module of its own, so
  // that no call sees anything of an earlier one.
  async function questions(answers) {
    const m = await kemforgeModule({ noInitialRun: true, print: () => {}, printErr: () => {} });
    const input = JSON.stringify(answers);
    const size = m.lengthBytesUTF8(input) + 1;
    const pointer = m._malloc(size);
    m.stringToUTF8(input, pointer, size);
    const result = JSON.parse(m.UTF8ToString(m._kemforge_questions(pointer)));
    m._free(pointer);
    return result;
  }

  // The time the programs write in a file under env, and whether env fixed it: {text, fixed}.
  async function clock(env) {
    const m = await kemforgeModule({
      noInitialRun: true, print: () => {}, printErr: () => {},
      preRun: [(module) => { for (const [name, value] of Object.entries(env || {})) module.ENV[name] = String(value); }],
    });
    return JSON.parse(m.UTF8ToString(m._kemforge_clock()));
  }

  // The answers that make kemforge write a file again, from kemcheck's library: {accepted,
  // found, answers, reasons, changed}. name is the path the file is read under.
  async function answersOf(name, bytes, normalize) {
    const m = await kemcheckModule({ noInitialRun: true, print: () => {}, printErr: () => {} });
    const size = m.lengthBytesUTF8(name) + 1;
    const namePointer = m._malloc(size);
    m.stringToUTF8(name, namePointer, size);
    const bytesPointer = m._malloc(bytes.length + 1);
    m.HEAPU8.set(bytes, bytesPointer);
    const result = m.UTF8ToString(m._kemcheck_answers(namePointer, bytesPointer, bytes.length, normalize ? 1 : 0));
    m._free(namePointer);
    m._free(bytesPointer);
    return JSON.parse(result);
  }

  return {
    run: (options) => runSomewhere("kemforge", options),
    answersOf,
    // How many questions the questionnaire asks when the rest are answered by Enter alone.
    questionCount: async (answers) => JSON.parse(await call("question_count", JSON.stringify(answers))).questions,
    questions,
    check: (options) => runSomewhere("kemcheck", options),
    // What the comment entry takes of a text of comment lines: {lines, ends, as_typed,
    // before_end, without_ends}.
    commentEntry: async (text) => JSON.parse(await call("comment_entry", text)),
    // The program's refusal of an output name, or "".
    outputRefusal: async (argument) => JSON.parse(await call("output_refusal", argument)).refusal,
    clock,
    outputName: (argument) => call("output_name", argument),
    // The path the programs read for an input argument (".KEM" added to a name without a '.'),
    // or the argument itself when it is too long for them (they refuse it).
    inputPath: async (argument) => (await call("input_path", argument)) || argument,
    typedText,
    commentText,
    text: (bytes) => decoder.decode(bytes),
  };
})();
window.kemforge = kemforge;

// ---- time: the browser's clock and zone, or ?epoch=SECONDS&tz=ZONE ----

const pageEnv = (() => {
  const query = new URLSearchParams(window.location.search);
  const env = {};
  if (query.has("epoch")) env.SOURCE_DATE_EPOCH = query.get("epoch");
  if (query.has("tz")) env.TZ = query.get("tz");
  return env;
})();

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

// ---- the views ----

const views = ["create", "join", "check"];
function showView(name, focusTab) {
  for (const view of views) {
    $(view).hidden = view !== name;
    $("tab-" + view).setAttribute("aria-selected", String(view === name));
    $("tab-" + view).tabIndex = view === name ? 0 : -1;
  }
  if (focusTab) {
    $("tab-" + name).focus();
    return;
  }
  const first = { create: "create-answer", join: "join-a", check: "check-files" }[name];
  if (!$(first).disabled && !$(first).closest("[hidden]")) $(first).focus();
}
for (const view of views) {
  $("tab-" + view).addEventListener("click", () => showView(view));
  // The tabs move with the arrow keys, Home and End, as tabs do.
  $("tab-" + view).addEventListener("keydown", (event) => {
    const at = views.indexOf(view);
    const to = { ArrowRight: at + 1, ArrowLeft: at - 1, Home: 0, End: views.length - 1 }[event.key];
    if (to === undefined) return;
    event.preventDefault();
    showView(views[(to + views.length) % views.length], true);
  });
}

// A name field's text is selected when it gets the focus, so that what is typed replaces it.
for (const id of ["create-name", "join-name"]) {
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

// Create: the questionnaire is the library's, as data: each question with its text as the
// console prints it, its choices, its default and the answers it accepts. Each step runs it on
// the answers given so far; the first question that no answer reached is the next one (the same
// question again after an answer it rejects). Save runs the console program itself.
//
// Keys typed while a step runs wait in create.queue and are given afterwards, one answer per
// step, in the order they came: the field is never read after a later key arrived.
const create = {
  answers: [], phase: "questions", readers: [], queue: [], busy: 0,
  history: [], future: [],  // the answers before each change (Undo), and those undone (Redo)
  dirty: false,  // changed since the file or the answers were last saved
  steps: 0,  // steps shown so far
  opened: 0,  // files opened so far
  progress: "",
};

// Every change of the answers goes through here, so that it can be undone.
function setAnswers(answers) {
  create.history.push(create.answers.slice());
  create.future.length = 0;
  create.answers = answers;
  create.dirty = true;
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

let steps = Promise.resolve();
function createStep(prepare) {
  create.busy++;
  document.body.dataset.busy = "1";
  steps = steps.then(async () => {
    try {
      if (prepare) await prepare();
      await createStepNow();
    } catch (e) {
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

// The question's last line, up to the answer: what the console asks ("Select ... [1]:").
function promptOf(question) {
  const lines = question.text.replace(/\s+$/, "").split("\n");
  return lines[lines.length - 1].trim();
}

async function createStepNow() {
  const count = create.answers.length;
  const result = await kemforge.questions(create.answers);
  // What the console shows after the last answer: the lines it tells since the question that
  // answer reached, then the next question.
  let shown = "";
  let lastRead = -1;
  let pending = null;
  let asked = 0;
  let rejected = false;
  let lastStatement = "";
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
      if (lastRead >= count - 1) shown += event.statement;
    }
  }
  create.phase = result.phase;
  create.readers = readers;
  await showProgress(result);
  showHelp(pending);
  // While comment lines are typed, the comment entry's prompt stays in view.
  if (create.phase === "comments" && shown === "") shown = lastStatement;
  showQuestion(shown.replace(/^\n+/, ""), pending);
  showChoices(pending);
  renderAnswers();
  const field = $("create-answer");
  $("create-label").textContent = create.phase === "comments" ? "Comment line" : "Answer";
  $("create-prompt").textContent = pending ? promptOf(pending) : create.phase === "comments" ? shown.trim() : "";
  $("create-form").hidden = create.phase === "done" || create.phase === "ended";
  $("create-save").disabled = create.phase !== "done" && create.phase !== "comments";
  $("create-undo").disabled = create.history.length === 0;
  $("create-redo").disabled = create.future.length === 0;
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
      "\u201d is not an answer the question takes: it is asked again.";
  }
  await showShortName("create-name", "create-short", "create-save");
  if (create.phase === "done") {
    status.textContent = "The questionnaire is complete. Name the file and save it.";
    $("create-name").focus();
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
  create.steps++;
}

// Where the questionnaire stands: "Question 5 of about 9" (the questions it asks when the rest
// take their defaults, as the library counts them).
async function showProgress(result) {
  let text = "";
  if (result.phase === "questions") {
    const asked = result.events.filter((e) => e.question).slice(0, result.pending);
    const number = asked.filter((e) => !e.question.rejected).length + 1;
    const total = Math.max(number, await kemforge.questionCount(create.answers));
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
function showHelp(question) {
  const help = $("create-help");
  help.textContent = question && questionHelp[question.kind] ? questionHelp[question.kind] : "";
  help.hidden = help.textContent === "";
}

// The console's text, its lines of numbered choices marked: the list of choices shows them.
function showQuestion(text, question) {
  const view = $("create-question");
  view.textContent = "";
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
    button.addEventListener("click", () => typeKey({ line: String(choice.number) }));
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
function editAnswer(item, index) {
  const { prompt } = answeredBy(index);
  item.textContent = "";
  const form = document.createElement("form");
  form.className = "edit";
  const label = document.createElement("label");
  label.textContent = prompt;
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
  item.appendChild(form);
  const cancel = () => { renderAnswers(); $("create-answer").focus(); };
  leave.addEventListener("click", cancel);
  field.addEventListener("keydown", (event) => { if (event.key === "Escape") cancel(); });
  form.addEventListener("submit", (event) => {
    event.preventDefault();
    const changed = field.value;
    createStep(async () => { setAnswers(await afterChange(index, changed)); });
  });
  field.focus();
  field.select();
}

// The answers after answer index is changed: the ones before it, the change, then each later
// answer that the questionnaire takes on the new path, each given to the question it answered
// before (the same question of the same side); what no earlier answer fits is asked.
async function afterChange(index, changed) {
  const later = [];
  const comments = [];
  for (let j = index + 1; j < create.answers.length; j++) {
    const q = create.readers[j];
    if (q) {
      if (!q.rejected) later.push({ key: q.kind + "/" + q.side, text: create.answers[j] });
    } else {
      comments.push(create.answers[j]);
    }
  }
  let answers = create.answers.slice(0, index).concat([changed]);
  for (let guard = 0; guard <= create.answers.length; guard++) {
    const result = await kemforge.questions(answers);
    if (result.phase === "questions") {
      const asked = result.events.filter((e) => e.question)[result.pending].question;
      const fit = later.findIndex((a) => a.key === asked.kind + "/" + asked.side);
      if (fit < 0) break;
      answers.push(later.splice(fit, 1)[0].text);
    } else if (result.phase === "comments" && comments.length > 0) {
      answers = answers.concat(comments.splice(0));
    } else {
      break;
    }
  }
  return answers;
}

function answer(text) {
  $("create-answer").value = "";
  setAnswers(create.answers.concat([text]));
  createStep();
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
    } else if (item.backspace) {
      if (field.selectionStart === field.selectionEnd && field.selectionStart > 0) {
        field.setRangeText("", field.selectionStart - 1, field.selectionStart, "end");
      } else {
        field.setRangeText("", field.selectionStart, field.selectionEnd, "end");
      }
      field.dispatchEvent(new Event("input"));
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
  } else if (event.key === "Backspace" && create.busy > 0) {
    event.preventDefault();
    create.queue.push({ backspace: true });
  }
});
answerField.addEventListener("beforeinput", (event) => {
  if (create.busy === 0 || event.inputType !== "insertText" || !event.data) return;
  event.preventDefault();
  for (const c of event.data) create.queue.push({ text: c });
});
// Pasted lines are typed lines: each line end an Enter.
answerField.addEventListener("paste", (event) => {
  const text = event.clipboardData.getData("text");
  if (create.busy === 0 && !/[\r\n]/.test(text)) return;
  event.preventDefault();
  for (const c of text.replace(/\r\n?/g, "\n")) create.queue.push(c === "\n" ? { enter: true } : { text: c });
  if (create.busy === 0) giveQueuedKeys();
});
$("create-form").addEventListener("submit", (event) => {
  event.preventDefault();
  typeKey({ enter: true });
});

$("create-restart").addEventListener("click", () => {
  if (create.answers.length > 0) setAnswers([]);
  create.dirty = false;
  create.queue.length = 0;
  $("create-opened").hidden = true;
  createStep();
});
$("create-back").addEventListener("click", () => {
  if (create.answers.length === 0) return;
  setAnswers(create.answers.slice(0, -1));
  createStep();
});
$("create-undo").addEventListener("click", () => {
  if (create.history.length === 0) return;
  create.future.push(create.answers);
  create.answers = create.history.pop();
  create.dirty = true;
  createStep();
});
$("create-redo").addEventListener("click", () => {
  if (create.future.length === 0) return;
  create.history.push(create.answers);
  create.answers = create.future.pop();
  create.dirty = true;
  createStep();
});
// Saved answers and reports are named after the file they are about: the answers of LAB1.KEM
// as LAB1.answers.
function baseName(name) {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(0, dot) : name;
}
$("create-save-answers").addEventListener("click", async () => {
  const name = $("create-name").value;
  const written = name === "" || (await kemforge.outputRefusal(name)) !== "" ? "answers" : baseName(await kemforge.outputName(name));
  const bytes = await kemforge.typedText(create.answers);
  saveFile(written + ".answers", bytes);
  create.dirty = false;
  keepState();
  $("create-status").className = "status";
  $("create-status").textContent = savedText(written + ".answers", bytes);
});
$("create-load").addEventListener("change", async (event) => {
  const file = event.target.files[0];
  event.target.value = "";  // the same file picked again is read again
  if (!file) return;
  const text = new TextDecoder().decode(new Uint8Array(await file.arrayBuffer()));
  const answers = text.replace(/\r\n/g, "\n").split("\n");
  if (answers.length > 0 && answers[answers.length - 1] === "") answers.pop();
  setAnswers(answers);
  createStep();
});

// An existing file opened in Create: kemcheck's library finds the answers that make kemforge
// write it again, and they become the questionnaire's answers, each one changeable. Where no
// answers recreate it, the library's reasons are shown, and its form of the lines offered
// where that recreates the description.
async function openInCreate(file) {
  try {
    await openFile(file);
  } finally {
    create.opened++;
  }
}
async function openFile(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const path = await kemforge.inputPath(file.name);
  const box = $("create-opened");
  const reasons = $("create-opened-reasons");
  const report = $("create-opened-report");
  const normalize = $("create-normalize");
  reasons.textContent = "";
  report.hidden = true;
  normalize.hidden = true;
  box.hidden = true;
  const take = (found, note) => {
    return createStep(() => {
      setAnswers(found.answers.replace(/\n$/, "").split("\n"));
      $("create-name").value = file.name;
      box.hidden = note === "";
      $("create-opened-text").textContent = note;
    }).then(() => {
      $("create-status").className = "status";
      $("create-status").textContent = "Opened " + file.name + ": the answers that make kemforge write it " +
        "again are below. Change any of them, then save. " + $("create-status").textContent;
    });
  };
  const found = await kemforge.answersOf(path, bytes, false);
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
    const said = await kemforge.check({ args: ["--", path], files: { [path]: bytes } });
    report.textContent = kemforge.text(said.stdout);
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
  const normalized = await kemforge.answersOf(path, bytes, true);
  if (normalized.found) {
    normalize.hidden = false;
    normalize.onclick = () => {
      const lines = normalized.changed.map((change) => "line " + change.trim());
      take(normalized, "Opened in kemforge's form of its lines, which describes the same: " + lines.join("; "));
    };
  }
}
$("create-open").addEventListener("change", (event) => {
  const file = event.target.files[0];
  event.target.value = "";  // the same file picked again is read again
  if (file) openInCreate(file);
});

// The name kemforge writes for what is typed, or its refusal of it, shown as it is typed.
async function showShortName(input, output, save) {
  const value = $(input).value;
  const shown = $(output);
  const refusal = value === "" ? "" : await kemforge.outputRefusal(value);
  if (refusal !== "") $(input).setAttribute("aria-invalid", "true");
  else $(input).removeAttribute("aria-invalid");
  shown.className = refusal !== "" ? "short error" : "short";
  if (refusal !== "") {
    shown.textContent = refusal;
  } else if (value === "") {
    shown.textContent = "";
  } else {
    const name = await kemforge.outputName(value);
    shown.textContent = "\u2192 " + name + (browserMayRename(name) ? "." + renameNote : "");
  }
  if (save === "create-save") {
    $(save).disabled = refusal !== "" || value === "" ||
      (create.phase !== "done" && create.phase !== "comments");
  } else {
    $(save).disabled = refusal !== "" || value === "";
  }
}
$("create-name").addEventListener("input", () => showShortName("create-name", "create-short", "create-save"));
$("join-name").addEventListener("input", () => showShortName("join-name", "join-short", "join-save"));

$("create-save-form").addEventListener("submit", async (event) => {
  event.preventDefault();
  const status = $("create-status");
  if (create.phase !== "done" && create.phase !== "comments") return;
  const name = $("create-name").value;
  const refusal = await kemforge.outputRefusal(name);
  if (refusal !== "") {
    status.className = "status error";
    status.textContent = refusal;
    $("create-name").focus();
    return;
  }
  const stdin = await kemforge.typedText(create.answers);
  const result = await kemforge.run({ args: [name], stdin, env: pageEnv });
  const written = Object.entries(result.files).filter(([path]) => !path.endsWith("/"));
  if (result.status === 0 && written.length === 1) {
    saveFile(written[0][0], written[0][1]);
    create.dirty = false;
    keepState();
    status.className = "status";
    status.textContent = savedText(written[0][0], written[0][1]);
  } else {
    const lines = kemforge.text(result.stdout).trimEnd().split("\n");
    status.className = "status error";
    status.textContent = lines[lines.length - 1];
  }
});

// Join: two files, each explained as kemcheck explains it, then comment lines and a name.
// Each file is laid out in the program's folder under the path the program reads for the
// name it was picked under, so that what the program says names the user's file.
const join = { a: null, b: null, comments: null };

async function explain(file, report) {
  const name = await kemforge.inputPath(file.name);
  $(report).setAttribute("aria-busy", "true");
  const result = await kemforge.check({ args: ["--", name], files: { [name]: file.bytes } });
  $(report).textContent = kemforge.text(result.stdout);
  $(report).removeAttribute("aria-busy");
}

async function pickForJoin(side, file) {
  join[side] = { name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) };
  await explain(join[side], "join-" + side + "-report");
}

for (const side of ["a", "b"]) {
  $("join-" + side).addEventListener("change", async (event) => {
    const file = event.target.files[0];
    if (!file) return;
    await pickForJoin(side, file);
    event.target.value = "";  // the same file picked again (edited since) is read again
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
  const entry = await kemforge.commentEntry($("join-comments").value);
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
  const stdin = entry[join.comments || "as_typed"];
  const files = {};
  const names = [];
  for (const file of [join.a, join.b]) {
    let argument = file.name;
    let path = await kemforge.inputPath(argument);
    if (path in files && !sameBytes(files[path], file.bytes)) {
      // Two different files of one name: the second in a folder of its own.
      argument = "B/" + file.name;
      path = await kemforge.inputPath(argument);
    }
    files[path] = file.bytes;
    names.push(argument);
  }
  const name = $("join-name").value;
  const result = await kemforge.run({ args: [names[0], names[1], name], stdin, files, env: pageEnv });
  const said = kemforge.text(result.stdout);
  $("join-output").textContent = said;
  $("join-said").hidden = false;
  const written = await kemforge.outputName(name);
  if (result.status === 0 && result.files[written]) {
    saveFile(written, result.files[written]);
    status.textContent = savedText(written, result.files[written]);
    $("join-said").open = false;
  } else {
    const lines = said.trimEnd().split("\n");
    status.className = "status error";
    status.textContent = lines[lines.length - 1];
    $("join-said").open = true;
  }
});

// Check: each file's description and problems, with its text and each problem's line marked.
let lastReport = null;
let checking = 0;  // the newest check: an older one still running shows nothing
const LISTED_LINES = 5000;

async function checkFiles(list) {
  const run = ++checking;
  const files = [];
  for (const file of list) files.push({ name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) });
  const results = $("check-results");
  const status = $("check-status");
  const progress = $("check-progress");
  results.textContent = "";
  lastReport = null;
  $("check-save-json").disabled = true;
  progress.hidden = false;
  progress.removeAttribute("value");
  const reports = [];
  try {
    for (const [k, file] of files.entries()) {
      status.className = "status";
      status.textContent = "Checking " + file.name + " (" + (k + 1) + " of " + files.length + ", " +
        file.bytes.length + " bytes)\u2026";
      progress.max = files.length;
      progress.value = k;
      const name = await kemforge.inputPath(file.name);
      const given = { [name]: file.bytes };
      const [text, json] = await Promise.all([
        kemforge.check({ args: ["--", name], files: given }),
        kemforge.check({ args: ["--json", "--", name], files: given })]);
      if (run !== checking) return;
      const report = JSON.parse(kemforge.text(json.stdout))[0];
      reports.push(report);
      results.appendChild(fileView(file, report, kemforge.text(text.stdout)));
      await new Promise((resolve) => setTimeout(resolve, 0));  // the page is drawn between files
    }
  } finally {
    if (run === checking) progress.hidden = true;
  }
  if (run !== checking) return;
  lastReport = reports;
  $("check-save-json").disabled = reports.length === 0;
  status.textContent = "Checked " + reports.length + (reports.length === 1 ? " file: " : " files: ") +
    reports.map((r) => r.file + " " + r.status).join(", ") + ".";
}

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
function lineNodes(bytes) {
  try {
    return [document.createTextNode(strictUtf8.decode(bytes))];
  } catch (e) {
    // falls through to the byte by byte reading
  }
  const nodes = [];
  let start = 0;
  let at = 0;
  const flush = () => {
    if (at > start) nodes.push(document.createTextNode(strictUtf8.decode(bytes.subarray(start, at))));
  };
  while (at < bytes.length) {
    const n = utf8Length(bytes, at);
    if (n > 0) {
      at += n;
      continue;
    }
    flush();
    const hex = bytes[at].toString(16).toUpperCase().padStart(2, "0");
    const mark = document.createElement("span");
    mark.className = "byte";
    mark.title = "byte " + hex + ", not UTF-8 text";
    mark.textContent = "\\x" + hex;
    nodes.push(mark);
    start = ++at;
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

function fileView(file, report, description) {
  const view = document.createElement("section");
  view.className = "file-view";
  const heading = document.createElement("h3");
  heading.textContent = report.file + ": " + report.status;
  view.appendChild(heading);
  view.setAttribute("aria-label", heading.textContent);
  const summary = document.createElement("pre");
  summary.className = "report";
  summary.tabIndex = 0;  // it scrolls: the keys scroll it too
  summary.textContent = description;
  view.appendChild(summary);
  const marks = new Map();
  for (const problem of report.problems) {
    const line = document.createElement("p");
    line.className = "problem " + problem.severity;
    line.textContent = (problem.line ? "line " + problem.line + (problem.column ? ":" + problem.column : "") + ": " : "") +
      problem.severity + ": " + problem.message;
    view.appendChild(line);
    if (problem.line) marks.set(problem.line, marks.get(problem.line) === "error" ? "error" : problem.severity);
  }
  const { lines, count } = fileLines(file.bytes, LISTED_LINES);
  const listing = document.createElement("ol");
  listing.setAttribute("aria-label", "The text of " + report.file);
  lines.forEach((bytes, index) => {
    const item = document.createElement("li");
    if (marks.has(index + 1)) {
      item.className = marks.get(index + 1);
      const mark = document.createElement("span");
      mark.className = "mark";
      mark.textContent = marks.get(index + 1) === "error" ? "\u2716 error " : "\u25b2 warning ";
      item.appendChild(mark);
    }
    item.append(...lineNodes(bytes));
    listing.appendChild(item);
  });
  view.appendChild(listing);
  if (count > lines.length) {
    const cut = document.createElement("p");
    cut.className = "note cut";
    cut.textContent = "The listing ends at line " + lines.length + " of " + count +
      ": the problems above cover the whole file.";
    view.appendChild(cut);
  }
  return view;
}

$("check-files").addEventListener("change", (event) => {
  const files = Array.from(event.target.files);
  event.target.value = "";  // the same file picked again (edited since) is checked again
  checkFiles(files);
});
$("check-save-json").addEventListener("click", () => {
  const name = lastReport.length === 1 ? lastReport[0].file.split("/").pop() + ".json" : "kemcheck-" + lastReport.length + "-files.json";
  saveFile(name, new TextEncoder().encode(JSON.stringify(lastReport, null, 2) + "\n"));
});

// Files dropped on the page: checked, or on the Join view taken as side A, then side B.
document.addEventListener("dragover", (event) => { event.preventDefault(); $("drop-hint").hidden = false; });
document.addEventListener("dragleave", () => { $("drop-hint").hidden = true; });
document.addEventListener("drop", async (event) => {
  event.preventDefault();
  $("drop-hint").hidden = true;
  const dropped = Array.from(event.dataTransfer.files);
  if (!$("create").hidden && dropped.length > 0) {
    openInCreate(dropped[0]);
  } else if (!$("join").hidden) {
    for (const file of dropped.slice(0, 2)) {
      await pickForJoin(join.a === null || join.b !== null ? "a" : "b", file);
    }
  } else {
    showView("check");
    checkFiles(dropped);
  }
});

// The time line: what the files carry, as the library takes the address's time.
async function showClock() {
  const { text, fixed } = await kemforge.clock(pageEnv);
  const zone = pageEnv.TZ ? ", zone " + pageEnv.TZ : "";
  if (fixed) {
    $("clock").textContent = "Time fixed: files carry " + text + zone;
  } else if (pageEnv.SOURCE_DATE_EPOCH !== undefined) {
    $("clock").textContent = "Time: this browser's clock" + zone + " (epoch=" + pageEnv.SOURCE_DATE_EPOCH +
      " is not a time kemforge takes)";
  } else {
    $("clock").textContent = "Time: this browser's clock" + (zone || " and zone");
  }
}

const restored = restoreState();
window.kemforgeReady = createStep().then(() => {
  if (restored) {
    $("create-status").textContent = "Your answers from the last visit are kept (Start again clears them). " +
      $("create-status").textContent;
  }
})
  .then(() => Promise.all([showShortName("join-name", "join-short", "join-save"), showClock()]));
// When the page became ready, from the start of its loading: the benchmark reads it.
window.kemforgeReady.then(() => { window.kemforgeReadyAt = performance.now(); });

// What the tests read: a copy of the Create view's state and how many steps it has shown, and
// a promise of the end of the steps under way. Nothing here changes the page.
window.kemforgeTestHook = Object.freeze({
  state: () => JSON.parse(JSON.stringify({
    answers: create.answers, phase: create.phase, progress: create.progress, dirty: create.dirty,
    answered: create.answers.map((a, k) => (create.readers[k] ? { kind: create.readers[k].kind, side: create.readers[k].side } : null)),
    undo: create.history.length, redo: create.future.length, busy: create.busy,
  })),
  steps: () => create.steps,
  opened: () => create.opened,
  idle: () => steps.then(() => create.steps),
});
