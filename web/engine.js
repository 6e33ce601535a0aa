// The engine: the console programs compiled to WebAssembly, run afresh for each step, and the
// library's small calls. Every run and every call goes through one queue, in the order asked.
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

// What a program writes to one of its standard streams, kept in the pieces it writes: taken a
// byte at a time through a callback, a report of megabytes cost millions of calls.
function outputPieces() {
  const pieces = [];
  let length = 0;
  return {
    length: () => length,
    add(buffer, offset, count) {
      pieces.push(buffer.slice(offset, offset + count));
      length += count;
    },
    bytes() {
      const all = new Uint8Array(length);
      let at = 0;
      for (const piece of pieces) {
        all.set(piece, at);
        at += piece.length;
      }
      return all;
    },
  };
}

// Runs one program as on a console: {args, stdin, files, env} -> {status, stdout, files}. With
// readFiles false the folder is not read back (a check of a large file would hand its bytes
// back again).
async function runProgram(factory, { args = [], stdin, files = {}, env = {}, readFiles = true } = {}) {
  const input = bytesOf(stdin);
  const out = outputPieces();
  const err = outputPieces();
  let position = 0;
  let status = null;
  const module = await factory({
    noInitialRun: true,
    stdin: () => null,  // replaced below by a reader of whole lines
    // Replaced below by writers that keep whole pieces; these take what a stream's own write
    // would still give a byte at a time.
    stdout: (c) => { if (c !== null) out.add(Uint8Array.of(c & 255), 0, 1); },
    stderr: (c) => { if (c !== null) err.add(Uint8Array.of(c & 255), 0, 1); },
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
    if (reads.length === linesGiven) reads.push(out.length());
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
  for (const [fd, kept] of [[1, out], [2, err]]) {
    const stream = FS.getStream(fd);
    const whole = Object.assign({}, stream.stream_ops);
    whole.write = (s, buffer, offset, length) => {
      kept.add(buffer, offset, length);
      return length;
    };
    stream.stream_ops = whole;
  }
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
    stdout: out.bytes(),
    stderr: err.bytes(),
    reads,
    files: readFiles ? readBack(FS, FS.lookupPath(work).node, "", {}) : {},
  };
}

// One call into a program's library: {program, name, args, env} -> the text it returns. Each
// argument is a text (given as UTF-8 and a zero), bytes (given as a pointer and a length) or a
// number. Every call of a program is made in its one module, kept in kept[program] and made at
// the first call with env (the page's environment, the same for every call): the library's calls
// leave it as they found it. A call that fails (memory ran out) leaves no module behind; the
// next call makes a new one.
async function callLibrary(factory, kept, { program, name, args = [], env = {} }) {
  let m = kept[program];
  if (!m) {
    m = await factory({
      noInitialRun: true, print: () => {}, printErr: () => {},
      preRun: [(module) => { for (const [key, value] of Object.entries(env || {})) module.ENV[key] = String(value); }],
    });
    kept[program] = m;
  }
  const given = [];
  const pointers = [];
  try {
    for (const arg of args) {
      if (typeof arg === "number") {
        given.push(arg);
      } else if (arg instanceof Uint8Array) {
        const pointer = m._malloc(arg.length + 1);
        pointers.push(pointer);
        m.HEAPU8.set(arg, pointer);
        given.push(pointer, arg.length);
      } else {
        const text = String(arg);
        const size = m.lengthBytesUTF8(text) + 1;
        const pointer = m._malloc(size);
        pointers.push(pointer);
        m.stringToUTF8(text, pointer, size);
        given.push(pointer);
      }
    }
    const answer = m.UTF8ToString(m["_" + program + "_" + name](...given));
    for (const pointer of pointers) m._free(pointer);
    return answer;
  } catch (e) {
    if (kept[program] === m) delete kept[program];
    throw e;
  }
}

// What the page reads of kemcheck's JSON report of a run with options.summary: each file's name,
// status and problems, read where the run was made. A report of a large file holds every comment
// line, and reading all of it took the page's thread most of a second for 50 MB.
function summarize(result, options) {
  if (options.summary) {
    result.summary = JSON.parse(new TextDecoder().decode(result.stdout))
      .map((r) => ({ file: r.file, status: r.status, problems: r.problems }));
  }
  return result;
}

// Reports in kemcheck's JSON (each an array, as its standard output), made one array as the page
// saves them.
function mergeReports(reports) {
  const all = [];
  for (const bytes of reports) all.push(...JSON.parse(new TextDecoder().decode(bytes)));
  return new TextEncoder().encode(JSON.stringify(all, null, 2) + "\n");
}

// The worker's answer to a run, {id, program, options} -> {id, result}, to a call into a
// library, {id, call} -> {id, result: text}, and to reports to merge, {id, merge} -> {id,
// result: bytes}; {id, error} where any fails.
function workerMain() {
  const kept = {};
  self.onmessage = async (event) => {
    const { id, program, options, call, merge } = event.data;
    try {
      if (call) {
        const factory = call.program === "kemcheck" ? kemcheckModule : kemforgeModule;
        self.postMessage({ id, result: await callLibrary(factory, kept, call) });
        return;
      }
      if (merge) {
        const result = mergeReports(merge);
        self.postMessage({ id, result }, [result.buffer]);
        return;
      }
      const result = summarize(await runProgram(program === "kemcheck" ? kemcheckModule : kemforgeModule, options), options);
      const moved = [result.stdout.buffer, result.stderr.buffer];
      for (const data of Object.values(result.files)) moved.push(data.buffer);
      self.postMessage({ id, result }, moved);
    } catch (e) {
      self.postMessage({ id, error: String(e && e.stack ? e.stack : e) });
    }
  };
}


// The programs' factories. Their scripts are text in the page (not run as scripts, so that they
// add nothing to the page's globals): the worker runs that text, and where the page itself
// needs a program, the text is made into its factory once.
const programFactories = {};
function programFactory(program) {
  if (!programFactories[program]) {
    const exported = program === "kemcheck" ? "kemcheckModule" : "kemforgeModule";
    const text = document.getElementById("program-" + program).textContent;
    programFactories[program] = new Function(text + "\n;return " + exported + ";")();
  }
  return programFactories[program];
}

const engine = (() => {
  // The page's environment, from its address: ?epoch= fixes the time the files carry, ?tz= its
  // zone, as SOURCE_DATE_EPOCH and TZ do at the console.
  const pageEnv = (() => {
    const query = new URLSearchParams(window.location.search);
    const env = {};
    if (query.has("epoch")) env.SOURCE_DATE_EPOCH = query.get("epoch");
    if (query.has("tz")) env.TZ = query.get("tz");
    return env;
  })();
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();

  // Every run of a program and every call into the library waits for the one before it: one
  // queue, so that what the page shows follows the order in which it asked.
  let queue = Promise.resolve();
  function queued(job) {
    const result = queue.then(job);
    queue = result.catch(() => {});
    return result;
  }

  // The programs run in workers of their own, so that a long run (a check of a large file)
  // never holds up the page: one for every run, and a second for a run the page asks for at the
  // same time as another (the Check view's two reports of a file), each run answered by its id.
  // Where a worker cannot start, its runs are made here.
  const workers = [];
  const waiting = new Map();
  let nextId = 0;
  function startWorker(lane) {
    try {
      const programs = ["program-kemforge", "program-kemcheck"].map((id) => document.getElementById(id).textContent);
      const source = programs.join("\n;\n") + "\n;\n" +
        [bytesOf, layOut, readBack, outputPieces, runProgram, callLibrary, summarize, mergeReports, workerMain].map(String).join("\n") + "\nworkerMain();\n";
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
        for (const [id, promise] of waiting) {
          if (promise.lane !== lane) continue;
          waiting.delete(id);
          promise.retry();
        }
        workers[lane] = null;
      };
      return started;
    } catch (e) {
      return null;
    }
  }
  // Gives a worker a message and resolves to its answer; where the worker cannot start or
  // fails, here() does the work on the page instead.
  function inWorker(lane, message, here) {
    if (workers[lane] === undefined) workers[lane] = startWorker(lane);
    const worker = workers[lane];
    if (worker === null) return here();
    return new Promise((resolve, reject) => {
      const id = nextId++;
      waiting.set(id, { lane, resolve, reject, retry: () => here().then(resolve, reject) });
      worker.postMessage(Object.assign({ id }, message));
    });
  }
  function runSomewhere(program, options, lane = 0) {
    const given = {};
    for (const [path, data] of Object.entries(options.files || {})) given[path] = bytesOf(data);
    return inWorker(lane, { program, options: Object.assign({}, options, { stdin: bytesOf(options.stdin), files: given }) },
      async () => summarize(await runProgram(programFactory(program), options), options));
  }

  // Every call into the libraries is made in the first worker too, in the queue's order: a
  // call on a large file never holds up the page.
  const keptHere = {};
  function callSomewhere(request) {
    return inWorker(0, { call: request }, () => callLibrary(programFactory(request.program), keptHere, request));
  }

  // Every call into the libraries, one way: in its program's kept module, in the queue's order,
  // in the page's environment (the time the address fixes, which only the clock reads).
  const library = (program, name, ...args) =>
    queued(() => callSomewhere({ program, name, args, env: pageEnv }));
  const call = (name, argument) => library("kemforge", name, argument);

  // The bytes a user types at the console for these lines: each line and its line end.
  async function typedText(lines) {
    return encoder.encode(JSON.parse(await call("typed_text", JSON.stringify(lines))));
  }

  // The bytes a user types at the comment entry for a text of comment lines, the empty line
  // that ends the entry included.
  async function commentText(text) {
    return encoder.encode(JSON.parse(await call("comment_text", text)));
  }

  // The questionnaire as data, from the library (kemforge_questions).
  const questions = async (answers) => JSON.parse(await call("questions", JSON.stringify(answers)));

  // The time the programs write in a file under the page's environment, and whether that fixed
  // it: {text, fixed}.
  const clock = async () => JSON.parse(await library("kemforge", "clock"));

  // The answers that make kemforge write a file again, from kemcheck's library: {accepted,
  // found, answers, reasons, changed}. name is the path the file is read under.
  const answersOf = async (name, bytes, normalize) =>
    JSON.parse(await library("kemcheck", "answers", name, bytes, normalize ? 1 : 0));

  return {
    env: pageEnv,
    // Runs kemforge as on a console: {args, stdin, files, env} -> {status, stdout, files, ...}.
    run: (options) => queued(() => runSomewhere("kemforge", options)),
    // Runs kemcheck the same way.
    check: (options) => queued(() => runSomewhere("kemcheck", options)),
    // Runs kemcheck on each of two options at once, one in each worker: [result, result].
    checkTwice: (first, second) => queued(() => Promise.all([
      runSomewhere("kemcheck", first, 0), runSomewhere("kemcheck", second, 1)])),
    // kemcheck's JSON reports (its standard output of each run) as one array, the bytes to save.
    mergeReports: (reports) => queued(() => inWorker(0, { merge: reports }, async () => mergeReports(reports))),
    answersOf,
    // How many questions the questionnaire asks when the rest are answered by Enter alone.
    questionCount: async (answers) => JSON.parse(await call("question_count", JSON.stringify(answers))).questions,
    questions,
    // The value each accepted answer gave its question, as the questionnaire reads the line:
    // [{line, current, lowest, highest}] -> [value or null].
    answerValues: async (asked) => JSON.parse(await call("answer_values", JSON.stringify(asked))),
    // What the comment entry takes of a text of comment lines: {lines, ends, as_typed,
    // before_end, without_ends}.
    commentEntry: async (text) => JSON.parse(await call("comment_entry", text)),
    // The comment lines the file holds for each comment line typed: [[line, ...], ...].
    commentLines: async (lines) => JSON.parse(await call("comment_lines", JSON.stringify(lines))),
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
