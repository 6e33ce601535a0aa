// Check: each file's description and problems, with its text and each problem's line marked.
const checkView = (() => {
  const { $, saveFile, lineNodes, fileLines } = ui;

  const check = {
    report: null,  // the JSON reports of the files checked last
    checking: 0,  // the newest check: an older one still running shows nothing
  };
  // How much of a file is listed: a listing of more would take the page seconds to lay out (a
  // 5 MB line, or 5 MB of bytes that are not text). The problems always cover the whole file.
  const LISTED_LINES = 5000;
  const LISTED_BYTES = 256 * 1024;
  const LINE_BYTES = 4096;
  const LISTED_MARKS = 4096;  // bytes shown as \xHH: each run of them is an element of its own

  async function checkFiles(list) {
    const run = ++check.checking;
    const files = [];
    for (const file of list) files.push({ name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) });
    const results = $("check-results");
    const status = $("check-status");
    const progress = $("check-progress");
    results.textContent = "";
    check.report = null;
    $("check-save-json").disabled = true;
    progress.hidden = false;
    progress.removeAttribute("value");
    const reports = [];
    const jsons = [];  // kemcheck's JSON of each file, as it wrote it
    try {
      for (const [k, file] of files.entries()) {
        status.className = "status";
        status.textContent = "Checking " + file.name + " (" + (k + 1) + " of " + files.length + ", " +
          file.bytes.length + " bytes)\u2026";
        progress.max = files.length;
        progress.value = k;
        const name = await engine.inputPath(file.name);
        const given = { [name]: file.bytes };
        const [text, json] = await engine.checkTwice({ args: ["--", name], files: given, readFiles: false },
          { args: ["--json", "--", name], files: given, summary: true, readFiles: false });
        if (run !== check.checking) return;
        const report = json.summary[0];
        jsons.push(json.stdout);
        // The report of a large file is read in one frame and shown in the next.
        await new Promise((resolve) => setTimeout(resolve, 0));
        if (run !== check.checking) return;
        reports.push(report);
        results.appendChild(fileView(file, report, engine.text(text.stdout)));
        await new Promise((resolve) => setTimeout(resolve, 0));  // the page is drawn between files
      }
    } finally {
      if (run === check.checking) progress.hidden = true;
    }
    if (run !== check.checking) return;
    check.report = reports;
    check.jsons = jsons;
    $("check-save-json").disabled = reports.length === 0;
    status.textContent = "Checked " + reports.length + (reports.length === 1 ? " file: " : " files: ") +
      reports.map((r) => r.file + " " + r.status).join(", ") + ".";
  }


  let shownFiles = 0;  // files shown so far: each listing's lines have ids of their own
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
    const viewId = "check-file-" + (++shownFiles);
    for (const problem of report.problems) {
      const line = document.createElement("p");
      line.className = "problem " + problem.severity;
      const place = problem.line ? "line " + problem.line + (problem.column ? ":" + problem.column : "") : "";
      if (place !== "") {
        // A link to the line in the listing below.
        const link = document.createElement("a");
        link.href = "#" + viewId + "-line-" + problem.line;
        link.textContent = place;
        link.dataset.line = problem.line;
        line.append(link, ": " + problem.severity + ": " + problem.message);
      } else {
        line.textContent = (place ? place + ": " : "") + problem.severity + ": " + problem.message;
      }
      view.appendChild(line);
      if (problem.line) marks.set(problem.line, marks.get(problem.line) === "error" ? "error" : problem.severity);
    }
    const { lines, count } = fileLines(file.bytes, LISTED_LINES);
    const listing = document.createElement("ol");
    listing.setAttribute("aria-label", "The text of " + report.file);
    let budget = LISTED_BYTES;
    let listed = 0;
    const counts = { marked: 0 };
    for (const [index, whole] of lines.entries()) {
      if (budget <= 0 || counts.marked > LISTED_MARKS) break;
      const shown = Math.min(whole.length, LINE_BYTES, budget);
      budget -= shown + 1;
      listed++;
      const bytes = whole.subarray(0, shown);
      const item = document.createElement("li");
      item.dataset.line = index + 1;
      if (marks.has(index + 1)) item.id = viewId + "-line-" + (index + 1);
      if (marks.has(index + 1)) {
        item.className = marks.get(index + 1);
        const mark = document.createElement("span");
        mark.className = "mark";
        mark.textContent = marks.get(index + 1) === "error" ? "\u2716 error " : "\u25b2 warning ";
        item.appendChild(mark);
      }
      item.append(...lineNodes(bytes, counts));
      if (shown < whole.length) {
        const more = document.createElement("span");
        more.className = "more";
        more.textContent = " \u2026 and " + (whole.length - shown) + " more bytes of this line";
        item.appendChild(more);
      }
      listing.appendChild(item);
    }
    view.appendChild(listing);
    // A problem on a line past the listing's end links nowhere: its place stays as text.
    for (const link of view.querySelectorAll(".problem a")) {
      if (Number(link.dataset.line) > listed) link.replaceWith(link.textContent);
    }
    if (count > listed) {
      const cut = document.createElement("p");
      cut.className = "note cut";
      cut.textContent = "The listing ends at line " + listed + " of " + count +
        ": the problems above cover the whole file.";
      view.appendChild(cut);
    }
    return view;
  }

  $("check-files").addEventListener("change", (event) => {
    const files = Array.from(event.target.files);
    event.target.value = "";  // the same file picked again (edited since) is checked again
    $("check-picked").textContent = files.length === 0 ? "" : " " + files.map((f) => f.name).join(", ");
    checkFiles(files);
  });
  $("check-save-json").addEventListener("click", () => {
    const name = check.report.length === 1 ? check.report[0].file.split("/").pop() + ".json" : "kemcheck-" + check.report.length + "-files.json";
    const jsons = check.jsons;
    engine.mergeReports(jsons).then((bytes) => saveFile(name, bytes));
  });

  return { state: check, checkFiles };
})();
