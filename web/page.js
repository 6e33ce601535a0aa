// The page: presentation only. Every question, choice, default, message and byte comes from
// the console programs themselves, compiled to WebAssembly and run afresh for each step.
"use strict";

const kemforge = (() => {
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();

  function bytesOf(value) {
    if (value instanceof Uint8Array) return value;
    if (value === undefined || value === null) return new Uint8Array();
    return encoder.encode(String(value));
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

  return {
    run: (options) => runProgram(kemforgeModule, options),
    questions,
    check: (options) => runProgram(kemcheckModule, options),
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
  document.body.appendChild(link);
  link.click();
  setTimeout(() => { URL.revokeObjectURL(link.href); link.remove(); }, 1000);
}

const $ = (id) => document.getElementById(id);

// ---- the views ----

function showView(name) {
  for (const view of ["create", "join", "check"]) {
    $(view).hidden = view !== name;
    $("tab-" + view).setAttribute("aria-selected", String(view === name));
  }
  const first = { create: "create-answer", join: "join-a", check: "check-files" }[name];
  if (!$(first).disabled && !$(first).closest("[hidden]")) $(first).focus();
}
for (const view of ["create", "join", "check"]) {
  $("tab-" + view).addEventListener("click", () => showView(view));
}

// Create: the questionnaire is the library's, as data: each question with its text as the
// console prints it, its choices, its default and the answers it accepts. Each step runs it on
// the answers given so far; the first question that no answer reached is the next one (the same
// question again after an answer it rejects). Save runs the console program itself.
const create = { answers: [], phase: "questions" };

// While the programs run, the page is busy (document.body.dataset.busy), and keys typed
// meanwhile wait for the step to end.
let steps = Promise.resolve();
function createStep() {
  steps = steps.then(async () => {
    document.body.dataset.busy = "1";
    try {
      await createStepNow();
    } finally {
      document.body.dataset.busy = "0";
    }
  });
  return steps;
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
  for (const event of result.events) {
    if (event.question) {
      rejected = rejected || (event.question.read === count - 1 && event.question.rejected);
      if (asked === result.pending) {
        pending = event.question;
        shown += event.question.text;
        break;
      }
      lastRead = event.question.read;
      asked++;
    } else if (lastRead >= count - 1) {
      shown += event.statement;
    }
  }
  create.phase = result.phase;
  $("create-question").textContent = shown.replace(/^\n+/, "");
  showChoices(pending);
  renderAnswers();
  $("create-label").textContent = create.phase === "comments" ? "Comment line" : "Answer";
  $("create-form").hidden = create.phase === "done" || create.phase === "ended";
  $("create-save-form").hidden = create.phase !== "done" && create.phase !== "comments";
  const status = $("create-status");
  status.className = "status";
  status.textContent = create.phase === "comments"
    ? "Type the comment lines; an empty line ends them. Or save now." : "";
  if (rejected) {
    status.textContent = "\u201c" + create.answers[count - 1] +
      "\u201d is not an answer the question takes: it is asked again.";
  }
  await showShortName("create-name", "create-short");
  if (create.phase === "done") {
    status.textContent = "The questionnaire is complete. Name the file and save it.";
    $("create-name").focus();
  } else if (create.phase === "ended") {
    status.className = "status error";
    status.textContent = "The questionnaire ended here, as at the console: no file is written.";
  } else {
    $("create-answer").value = "";
    $("create-answer").placeholder = pending && pending.default !== null ? String(pending.default) : "";
    $("create-answer").focus();
  }
}

// The question's numbered choices, as buttons that type their number; the default marked.
function showChoices(question) {
  const list = $("create-choices");
  list.textContent = "";
  if (!question) return;
  for (const choice of question.choices) {
    const item = document.createElement("li");
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = choice.number + " - " + choice.text;
    if (choice.number === question.default) button.setAttribute("aria-current", "true");
    button.addEventListener("click", () => answer(String(choice.number)));
    item.appendChild(button);
    list.appendChild(item);
  }
}

function renderAnswers() {
  const list = $("create-answers");
  list.textContent = "";
  create.answers.forEach((text, index) => {
    const item = document.createElement("li");
    const button = document.createElement("button");
    button.type = "button";
    button.title = "Change this answer: the questions after it are asked again";
    button.textContent = text === "" ? "(Enter)" : text;
    button.addEventListener("click", () => {
      const changed = window.prompt("Answer " + (index + 1), text);
      if (changed === null) return;
      create.answers = create.answers.slice(0, index).concat([changed]);
      createStep();
    });
    item.appendChild(button);
    list.appendChild(item);
  });
}

function answer(text) {
  create.answers.push(text);
  createStep();
}

$("create-form").addEventListener("submit", (event) => {
  event.preventDefault();
  answer($("create-answer").value);
});
$("create-restart").addEventListener("click", () => {
  create.answers = [];
  createStep();
});
$("create-save-answers").addEventListener("click", async () => {
  saveFile("answers.txt", await kemforge.typedText(create.answers));
});
$("create-load").addEventListener("change", async (event) => {
  const file = event.target.files[0];
  if (!file) return;
  const text = new TextDecoder().decode(new Uint8Array(await file.arrayBuffer()));
  create.answers = text.replace(/\r\n/g, "\n").split("\n");
  if (create.answers.length > 0 && create.answers[create.answers.length - 1] === "") create.answers.pop();
  createStep();
});

async function showShortName(input, output) {
  const value = $(input).value;
  $(output).textContent = value === "" ? "" : "\u2192 " + (await kemforge.outputName(value));
}
$("create-name").addEventListener("input", () => showShortName("create-name", "create-short"));
$("join-name").addEventListener("input", () => showShortName("join-name", "join-short"));

$("create-save-form").addEventListener("submit", async (event) => {
  event.preventDefault();
  const name = $("create-name").value;
  const stdin = await kemforge.typedText(create.answers);
  const result = await kemforge.run({ args: [name], stdin, env: pageEnv });
  const status = $("create-status");
  const written = Object.entries(result.files).filter(([path]) => !path.endsWith("/"));
  if (result.status === 0 && written.length === 1) {
    saveFile(written[0][0], written[0][1]);
    status.className = "status";
    status.textContent = "Saved " + written[0][0] + ".";
  } else {
    const lines = kemforge.text(result.stdout).trimEnd().split("\n");
    status.className = "status error";
    status.textContent = lines[lines.length - 1];
  }
});

// Join: two files, each explained as kemcheck explains it, then comment lines and a name.
const join = { a: null, b: null };

// A picked file is laid out in the program's folder under the path the program reads for its
// name.
async function explain(file, report) {
  const name = await kemforge.inputPath(file.name);
  const result = await kemforge.check({ args: ["--", name], files: { [name]: file.bytes } });
  $(report).textContent = kemforge.text(result.stdout);
}

for (const side of ["a", "b"]) {
  $("join-" + side).addEventListener("change", async (event) => {
    const file = event.target.files[0];
    if (!file) return;
    join[side] = { name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) };
    await explain(join[side], "join-" + side + "-report");
  });
}

$("join-form").addEventListener("submit", async (event) => {
  event.preventDefault();
  if (!join.a || !join.b) {
    $("join-output").textContent = "Pick a file for each side first.";
    return;
  }
  const files = {};
  const names = [];
  for (const [side, file] of [["A", join.a], ["B", join.b]]) {
    const path = await kemforge.inputPath("side" + side + "/" + file.name);
    files[path] = file.bytes;
    names.push(path);
  }
  const stdin = await kemforge.commentText($("join-comments").value);
  const name = $("join-name").value;
  const result = await kemforge.run({ args: [names[0], names[1], name], stdin, files, env: pageEnv });
  $("join-output").textContent = kemforge.text(result.stdout);
  const written = Object.entries(result.files).filter(([path]) => !path.includes("/"));
  if (result.status === 0 && written.length === 1) saveFile(written[0][0], written[0][1]);
});

// Check: each file's description and problems, with its text and each problem's line marked.
let lastReport = null;

async function checkFiles(list) {
  const files = [];
  for (const file of list) files.push({ name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) });
  const results = $("check-results");
  results.textContent = "";
  const reports = [];
  for (const file of files) {
    const name = await kemforge.inputPath(file.name);
    const given = { [name]: file.bytes };
    const text = await kemforge.check({ args: ["--", name], files: given });
    const json = await kemforge.check({ args: ["--json", "--", name], files: given });
    const report = JSON.parse(kemforge.text(json.stdout))[0];
    reports.push(report);
    results.appendChild(fileView(file, report, kemforge.text(text.stdout)));
  }
  lastReport = reports;
  $("check-save-json").disabled = reports.length === 0;
}

function fileView(file, report, description) {
  const view = document.createElement("div");
  view.className = "file-view";
  const heading = document.createElement("h3");
  heading.textContent = report.file + ": " + report.status;
  view.appendChild(heading);
  const summary = document.createElement("pre");
  summary.className = "report";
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
  const lines = new TextDecoder("latin1").decode(file.bytes).replace(/\r\n/g, "\n").split("\n");
  if (lines.length > 0 && lines[lines.length - 1] === "") lines.pop();
  const listing = document.createElement("ol");
  lines.slice(0, 5000).forEach((text, index) => {
    const item = document.createElement("li");
    item.textContent = text;
    if (marks.has(index + 1)) item.className = marks.get(index + 1);
    listing.appendChild(item);
  });
  view.appendChild(listing);
  return view;
}

$("check-files").addEventListener("change", (event) => checkFiles(event.target.files));
$("check-save-json").addEventListener("click", () => {
  saveFile("kemcheck.json", new TextEncoder().encode(JSON.stringify(lastReport, null, 2) + "\n"));
});

// Files dropped on the page: checked, or on the Join view taken as side A, then side B.
document.addEventListener("dragover", (event) => { event.preventDefault(); $("drop-hint").hidden = false; });
document.addEventListener("dragleave", () => { $("drop-hint").hidden = true; });
document.addEventListener("drop", async (event) => {
  event.preventDefault();
  $("drop-hint").hidden = true;
  const dropped = Array.from(event.dataTransfer.files);
  if (!$("join").hidden) {
    for (const file of dropped.slice(0, 2)) {
      const side = join.a === null || join.b !== null ? "a" : "b";
      join[side] = { name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) };
      await explain(join[side], "join-" + side + "-report");
    }
  } else {
    showView("check");
    checkFiles(dropped);
  }
});

$("clock").textContent = pageEnv.SOURCE_DATE_EPOCH !== undefined
  ? "Time fixed: " + pageEnv.SOURCE_DATE_EPOCH + " s" + (pageEnv.TZ ? ", " + pageEnv.TZ : "")
  : "Time: this browser's clock and zone";
window.kemforgeReady = createStep().then(() => showShortName("join-name", "join-short"));
// When the page became ready, from the start of its loading: the benchmark reads it.
window.kemforgeReady.then(() => { window.kemforgeReadyAt = performance.now(); });
