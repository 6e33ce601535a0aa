// kemcheck: reads description files with the reader JOIN uses and says, for people and for
// scripts, what each describes and what is wrong with it. It writes nothing to disk but the
// certain fixes --fix asks for, through the safe writer kemforge's outputs take.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "kemcheck/answer_outputs.h"
#include "kemcheck/diff_outputs.h"
#include "kemcheck/language_server.h"
#include "kemcheck/options.h"
#include "kemcheck/run_policy.h"
#include "platform/entry.h"
#include "platform/heap.h"
#include "platform/host_system.h"
#include "platform/name_patterns.h"
#include "platform/report_stream.h"

namespace {

// A FILE argument. Where the shell passes '*' and '?' on as they are (cmd on Windows), kemcheck
// matches them itself, as a POSIX shell would have (with ".KEM" added to a name without a '.'
// first); a pattern that matches nothing stays as it is, and is then a file that cannot be
// opened.
void add_file(std::vector<std::string>& files, const char* arg) {
  if (strpbrk(arg, "*?") != nullptr) {
    std::string pattern = arg;
    if (strchr(arg, '.') == nullptr) pattern += ".KEM";
    auto found = [](void* context, const char* name) {
      static_cast<std::vector<std::string>*>(context)->push_back(name);
    };
    if (match_names(pattern.c_str(), found, &files) > 0) return;
  }
  files.push_back(arg);
}

// Reads the command line and runs what it asks for: the language server, a replay, the answers
// for a file or a description, or the check of the files; returns the exit status.
int run(int argc, char** argv) {
  check_options options;
  const int ended = read_options(argc, argv, options);
  if (ended >= 0) return ended;
  const int first = options.first_file;
  const output_form form = options.form;
  const bool answers = options.answers, normalize = options.normalize, fix = options.fix;
  report_style& style = options.given.style;
  if (options.lsp) {
    if (first < argc) return usage_error("--lsp takes no FILE: the editor sends the files");
    system_output_as_bytes();
    return serve_language_protocol(stdin, stdout);
  }
  if (options.replay) {
    if (first + 1 != argc || answers || fix || normalize || form != WORDS || style.one_line ||
        options.build || options.diff || options.fields)
      return usage_error("--replay takes one FILE of answers, and no other option");
    return print_replay(argv[first]);
  }
  if (options.build) {
    if (first + 1 != argc || answers || fix || normalize || form != WORDS || style.one_line ||
        options.diff || options.fields)
      return usage_error(
          "--build takes one FILE of descriptions, and no other option but "
          "--all-or-none");
    return print_building(argv[first], options.all_or_none);
  }
  if (options.all_or_none) return usage_error("--all-or-none goes with --build");
  if (options.diff || options.fields) return run_diff(options, argc, argv);
  if (answers && first + 1 == argc && names_json(argv[first])) {
    if (fix || normalize || form != WORDS || style.one_line)
      return usage_error("--answers from a description takes no other option");
    return print_description_answers(argv[first]);
  }
  std::vector<std::string> files;
  int standard_inputs = 0;
  for (int i = first; i < argc; ++i) {
    add_file(files, argv[i]);
    if (strcmp(argv[i], "-") == 0) ++standard_inputs;
  }
  if (files.empty()) return usage_error("no file given");
  // Standard input is read once: a second - would be checked as an empty file.
  if (standard_inputs > 1) return usage_error("standard input (-) given more than once");
  if (answers && fix) return usage_error("--answers takes no --fix");
  if (fix && form == FIX_DIFF)
    return usage_error("--fix writes the fixes that --format=diff shows: give one of them");
  if ((fix || form == FIX_DIFF) && standard_inputs > 0)
    return usage_error(std::string(fix ? "--fix" : "--format=diff") +
                       " reads the files again: standard input (-) cannot be given");
  if (answers && (files.size() != 1 || form != WORDS))
    return usage_error("--answers takes one file, and no --json");
  if (answers && style.one_line) return usage_error("--answers takes no --format=gcc");
  if (normalize && !answers) return usage_error("--normalize goes with --answers");
  if (answers) return print_answers(files[0].c_str(), normalize);

  if (style.one_line) style.quiet = true;  // nothing but the problems' lines
  style.color =
      strcmp(options.color, "always") == 0 ||
      (strcmp(options.color, "auto") == 0 && form == WORDS && system_output_shows_colour());
  std::vector<file_job> jobs;
  const std::string refusal = jobs_for(files, options.no_config, options.given, jobs);
  if (!refusal.empty()) return usage_error(shown_text(refusal));
  return check_files(jobs, form, fix);
}

// A library destructor that needs memory (the JSON values free their children through a
// list of their own) cannot pass std::bad_alloc on and ends the program here instead: it
// still says so and takes the status of memory running out.
[[noreturn]] void memory_gone_in_cleanup() {
  try {
    if (std::current_exception()) std::rethrow_exception(std::current_exception());
  } catch (const std::bad_alloc&) {
    fflush(stdout);
    stream_print(stderr, "kemcheck: out of memory\n");
    _Exit(OUTPUT_FAILED);
  } catch (...) {
  }
  abort();
}

}  // namespace

int program_main(int argc, char** argv) {
  std::set_terminate(memory_gone_in_cleanup);
  heap_map_large_blocks();  // files checked one after another take what one of them takes
  try {
    return finish(run(argc, argv));
  } catch (const std::bad_alloc&) {
    fflush(stdout);
    stream_print(stderr, "kemcheck: out of memory\n");
    return OUTPUT_FAILED;
  }
}

int program_refuse_argument(int position) {
  return usage_error("argument " + std::to_string(position) +
                     " holds characters that cannot be read as a name");
}
