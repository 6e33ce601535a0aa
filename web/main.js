// The page's start: the tabs, files dropped on the page, the time line, and the two things the
// page gives its window: the promise that it is ready and the tests' hook.
const pageMain = (() => {
  const { $, pageEnv, selectOnFocus } = ui;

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

  for (const id of ["create-name", "join-name"]) selectOnFocus(id);

  // Files dropped on the page: opened in Create, taken as Join's sides, or checked.
  document.addEventListener("dragover", (event) => { event.preventDefault(); $("drop-hint").hidden = false; });
  document.addEventListener("dragleave", () => { $("drop-hint").hidden = true; });
  document.addEventListener("drop", async (event) => {
    event.preventDefault();
    $("drop-hint").hidden = true;
    const dropped = Array.from(event.dataTransfer.files);
    if (!$("create").hidden && dropped.length > 0) {
      createView.openFile(dropped[0]);
    } else if (!$("join").hidden) {
      for (const file of dropped.slice(0, 2)) await joinView.take(file);
    } else {
      showView("check");
      checkView.checkFiles(dropped);
    }
  });

  // The time line: what the files carry, as the library takes the address's time.
  async function showClock() {
    const { text, fixed } = await engine.clock();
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

  let readyAt = null;  // when the page became ready, from the start of its loading
  const ready = createView.start().then((restored) => {
    if (restored) {
      $("create-status").textContent = "Your answers from the last visit are kept (Start again clears them). " +
        $("create-status").textContent;
    }
  })
    .then(() => Promise.all([joinView.start(), showClock()]))
    .then(() => { readyAt = performance.now(); });
  window.kemforgeReady = ready;

  // The tests' way in. What they read: a copy of the Create view's state, how many steps and
  // previews it has shown and files it has opened, a promise of the end of the work under way.
  // What they may do besides the page's controls: run the programs and the questionnaire as the
  // views do, and give Create a list of answers as loading a file of answers does.
  const create = createView.state;
  window.kemforgeTestHook = Object.freeze({
    state: () => JSON.parse(JSON.stringify({
      answers: create.answers, phase: create.phase, progress: create.progress, dirty: create.dirty,
      answered: create.answers.map((a, k) => (create.readers[k] ? { kind: create.readers[k].kind, side: create.readers[k].side } : null)),
      undo: create.history.length, redo: create.future.length, busy: create.busy,
    })),
    steps: () => create.steps,
    previews: () => create.previews,
    opened: () => create.opened,
    idle: () => createView.idle(),
    readyAt: () => readyAt,
    giveAnswers: (answers) => createView.giveAnswers(answers),
    run: (options) => engine.run(options),
    check: (options) => engine.check(options),
    checkTwice: (first, second) => engine.checkTwice(first, second),
    questions: (answers) => engine.questions(answers),
  });
  return {};
})();
