// kemcheck: reads description files with the reader JOIN uses and says, for people and for
// scripts, what each describes and what is wrong with it. It writes nothing to disk but the
// certain fixes --fix asks for, through the safe writer kemforge's outputs take.

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "answers/answers.h"
#include "answers/description_answers.h"
#include "answers/replay.h"
#include "check/code_selection.h"
#include "check/file_check.h"
#include "check/fixes.h"
#include "check/problem.h"
#include "file/kem_names.h"
#include "kemcheck/language_server.h"
#include "kemcheck/settings_file.h"
#include "model/program_identity.h"
#include "platform/console.h"
#include "platform/entry.h"
#include "platform/host_system.h"
#include "platform/name_patterns.h"
#include "platform/report_stream.h"
#include "report/report_checkstyle.h"
#include "report/report_json.h"
#include "report/report_sarif.h"
#include "report/report_text.h"

namespace {

enum exit_status {
  ALL_CLEAN = 0,
  SOME_REFUSED = 1,
  SOME_WARNED = 2,
  USAGE_ERROR = 3,
  OUTPUT_FAILED = 4,  // standard output could not be written, or memory ran out
};

void print_help() {
  stream_print(stdout,
               "Usage: kemcheck [OPTION]... FILE...\n"
               "Explain and check router description (.KEM) files: what each describes, whether\n"
               "kemforge can join it, and what it holds that kemforge never writes.\n"
               "A FILE without any '.' gets \".KEM\" added; letter case does not matter in the\n"
               "file's own name (the folders before it are spelled as they are). A FILE of -\n"
               "is standard input.\n"
               "\n"
               "  -q, --quiet    print only the problems\n"
               "  -v, --explain  decode every line and field: raw values and what they mean\n"
               "      --severity=error  print only the errors (the exit status stays as it is)\n"
               "      --color=WHEN  colour the problems: never, always, or auto (the default:\n"
               "                 when standard output is a terminal)\n"
               "      --exclude=CODE,...  leave out the warnings and notes of these codes: they\n"
               "                 are not shown and do not count for the exit status (errors\n"
               "                 always are); repeated, the lists add up\n"
               "      --include=CODE,...  show only the warnings and notes of these codes (and\n"
               "                 every error); repeated, the lists add up\n"
               "      --no-config  read no settings file (.kemcheckrc)\n"
               "      --max-problems=N  show at most N errors and warnings a file, then count\n"
               "                 the rest in one line (0, the default: all; JSON keeps them\n"
               "                 all)\n"
               "      --format=FORM  text (the default), gcc (a line a problem, as\n"
               "                 FILE:LINE:COLUMN: severity: message [code], nothing else),\n"
               "                 json (as --json), json-lines (as --json-lines), sarif (one\n"
               "                 SARIF 2.1.0 log), checkstyle (checkstyle XML) or diff (the\n"
               "                 fixes --fix would write, as a unified diff for patch)\n"
               "      --fix      write into each FILE the fixes kemcheck is sure of (a byte to\n"
               "                 set, text the reader ignores), each said as it is made, then\n"
               "                 report the file as it now is; the file is replaced only once\n"
               "                 the new one is whole, and never for a fix that rests on a\n"
               "                 guess\n"
               "      --json     print one JSON document, an object for each file\n"
               "      --json-lines  print each file's JSON object on a line of its own\n"
               "      --lsp      serve editors as a language server on standard input and\n"
               "                 output (problems as they type, the names of the figures, quick\n"
               "                 fixes)\n"
               "      --answers  for one FILE, print the answers that make 'kemforge NAME'\n"
               "                 write its lines again (kemcheck --answers X.KEM | kemforge X);\n"
               "                 a FILE ending in .json holds a description as --json prints it\n"
               "                 (fields left out take the questionnaire's defaults)\n"
               "      --replay   for one FILE of answers, show the question each line meets and\n"
               "                 what it gives, writing nothing; exit 0 only when kemforge\n"
               "                 reads exactly these lines\n"
               "      --normalize  with --answers: also for a file whose lines 4 to 11 differ\n"
               "                 from kemforge's only in form; each such line is named on\n"
               "                 standard error\n"
               "  -h, --help     print this help and exit\n"
               "      --version  print the version and exit\n"
               "\n"
               "Problems are printed as FILE:LINE:COLUMN: error: ... when kemforge cannot read\n"
               "the file, and as FILE:LINE:COLUMN: warning: ... for what the questionnaire\n"
               "never writes (the column only where it is known), each ending with its code in\n"
               "brackets (kemcheck(1) lists them) and followed by the line and a caret under\n"
               "the column.\n"
               "Each code has a page, with an example and what to change in the file:\n"
               "  %s\n"
               "\n"
               "Settings for the files of a folder and those below it: a file .kemcheckrc in it\n"
               "or a folder above (else in the home folder), of lines NAME=VALUE for exclude,\n"
               "include, severity and max-problems, as their options; '#' begins a comment.\n"
               "The command line's options count over them, and its lists add to theirs.\n"
               "\n"
               "Exit status: 0 when every file reads without a problem, 1 when a file cannot be\n"
               "read (or --answers finds none), 2 when every file reads but some have warnings,\n"
               "3 when the command line is wrong, 4 when the output cannot be written or memory\n"
               "runs out.\n",
               system_code_pages());
}

int usage_error(const std::string& message) {
  stream_print(stderr, "kemcheck: %s\nTry 'kemcheck --help' for more information.\n",
               message.c_str());
  return USAGE_ERROR;
}

// Standard output holds the answers or nothing: the reasons go to standard error, so that
// 'kemcheck --answers X.KEM | kemforge X' never feeds them to the questionnaire.
int print_answers(const char* argument, bool normalize) {
  file_report report = check_file(argument);
  if (!report.accepted) {
    report_style style;
    style.quiet = true;
    print_report(report, style, stderr);
    return SOME_REFUSED;
  }
  answers_result result = find_answers(report, normalize);
  if (!result.found) {
    for (const std::string& reason : result.reasons)
      stream_print(stderr, "%s: no answers recreate it: %s\n", shown_text(report.name).c_str(),
                   shown_text(reason).c_str());
    return SOME_REFUSED;
  }
  for (const std::string& change : result.changed)
    stream_print(stderr, "%s:%s\n", shown_text(report.name).c_str(), shown_text(change).c_str());
  stream_write(stdout, result.answers);
  return ALL_CLEAN;
}

// Whether the name ends in ".json", in any letter case.
bool names_json(const std::string& name) {
  if (name.size() < 5) return false;
  std::string end = name.substr(name.size() - 5);
  std::transform(end.begin(), end.end(), end.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return end == ".json";
}

// No answers file and no description in JSON is larger: a questionnaire's answers are some
// twenty short lines, and this leaves room for ten thousand comment lines. A larger input is
// refused before it is read whole (a link to a device that never ends among them), and what a
// dry run keeps for each line of it stays within what the manual page says.
constexpr size_t LARGEST_ANSWERS = size_t{1} << 20;

// The bytes of a file named as given (no ".KEM" added), or of standard input for "-", of at most
// LARGEST_ANSWERS bytes. Says on standard error why it cannot be read; what names what the file
// should hold ("answers file", "description").
bool read_named_file(const std::string& name, std::string& bytes, const char* what) {
  const std::string shown = name == "-" ? "standard input" : shown_text(name);
  bool larger = false;
  if (name != "-") {
    if (read_file_bytes(name, bytes, LARGEST_ANSWERS)) return true;
    if (errno != EFBIG) {
      stream_print(stderr, "kemcheck: %s: %s\n", shown.c_str(), strerror(errno));
      return false;
    }
    larger = true;
  } else {
    static char buffer[65536];
    size_t got;
    while (!larger && (got = fread(buffer, 1, sizeof buffer, stdin)) > 0) {
      larger = got > LARGEST_ANSWERS - bytes.size();
      if (!larger) bytes.append(buffer, got);
    }
    if (!larger && ferror(stdin) != 0) {
      stream_print(stderr, "kemcheck: standard input cannot be read\n");
      return false;
    }
  }
  if (larger)
    stream_print(stderr, "kemcheck: %s: more than %zu bytes, larger than any %s: not read\n",
                 shown.c_str(), LARGEST_ANSWERS, what);
  return !larger;
}

// The answers for a description in JSON; as print_answers, the reasons go to standard error.
int print_description_answers(const std::string& name) {
  std::string text;
  if (!read_named_file(name, text, "description")) return SOME_REFUSED;
  description_answers result = answers_for_description(text);
  if (!result.found) {
    for (const std::string& reason : result.reasons)
      stream_print(stderr, "%s: no answers give it: %s\n", shown_text(name).c_str(),
                   shown_text(reason).c_str());
    return SOME_REFUSED;
  }
  stream_write(stdout, result.answers);
  return ALL_CLEAN;
}

// --replay: each line of the answers with what it met, on standard output.
int print_replay(const std::string& name) {
  std::string bytes;
  if (!read_named_file(name, bytes, "answers file")) return SOME_REFUSED;
  const replay_result result = replay_answers(bytes);
  for (const replay_line& line : result.lines)
    if (line.line > 0)
      stream_print(stdout, "%s:%d: %s\n", shown_text(name).c_str(), line.line, line.text.c_str());
    else
      stream_print(stdout, "%s: %s\n", shown_text(name).c_str(), line.text.c_str());
  return result.verdict == REPLAY_EXACT    ? ALL_CLEAN
         : result.verdict == REPLAY_UNEVEN ? SOME_REFUSED
                                           : SOME_WARNED;
}

// How the reports are written: in words, as one JSON document, as JSON Lines, as a SARIF log,
// as checkstyle XML, or as the unified diff of the certain fixes.
enum output_form { WORDS, JSON_DOCUMENT, JSON_LINES, SARIF_LOG, CHECKSTYLE_XML, FIX_DIFF };

void print_fix_diff(const file_report& report, bool errors_only);

// The reports of a run in their form: begun, one for each file as it is checked, ended.
class report_output {
 public:
  explicit report_output(output_form form) : form_(form) {
    if (form_ == JSON_DOCUMENT) print_json_start();
    if (form_ == SARIF_LOG) print_sarif_start(log_);
    if (form_ == CHECKSTYLE_XML) print_checkstyle_start();
  }
  void print(const file_report& report, const report_style& style) {
    switch (form_) {
      case WORDS:
        print_report(report, style, stdout);
        break;
      case JSON_DOCUMENT:
      case JSON_LINES:
        print_json_report(report, first_, style.errors_only, form_ == JSON_LINES);
        break;
      case SARIF_LOG:
        print_sarif_report(log_, report, style.errors_only);
        break;
      case CHECKSTYLE_XML:
        print_checkstyle_report(report, style.errors_only);
        break;
      case FIX_DIFF:
        print_fix_diff(report, style.errors_only);
        break;
    }
    first_ = false;
  }
  void end() {
    if (form_ == JSON_DOCUMENT) print_json_end(!first_);
    if (form_ == SARIF_LOG) print_sarif_end(log_);
    if (form_ == CHECKSTYLE_XML) print_checkstyle_end();
  }

 private:
  output_form form_;
  sarif_log log_;
  bool first_ = true;
};

// The exit status a file's report adds to those before it.
int status_with(int status, const file_report& report) {
  if (has_errors(report)) return SOME_REFUSED;
  if (has_warnings(report) && status == ALL_CLEAN) return SOME_WARNED;
  return status;
}

// The file's certain fixes as a diff: nothing for a file without one. A file whose bytes cannot
// be read again is said on standard error.
void print_fix_diff(const file_report& report, bool errors_only) {
  if (fixes_to_apply(report, errors_only).empty()) return;
  std::string bytes;
  if (!read_file_bytes(report.name, bytes)) {
    stream_print(stderr, "kemcheck: %s: cannot read it again: %s\n",
                 shown_text(report.name).c_str(), strerror(errno));
    return;
  }
  std::vector<const check_problem*> applied;
  const std::string fixed = apply_fixes(bytes, report, errors_only, applied);
  const std::string diff = unified_diff(report.name, bytes, fixed);
  stream_write(stdout, diff);
}

// --fix: the certain fixes written into the file, each said as it is made, then the file checked
// again and reported as it now is. The fixed file replaces the old one only once it is whole.
int fix_file(const std::string& file, const report_style& style, output_form form,
             const code_selection& selection, report_output& output) {
  file_report report = check_file(file.c_str());
  leave_out_codes(report, selection);
  // Where the report is for scripts, what was fixed goes to standard error.
  FILE* said = form == WORDS ? stdout : stderr;
  int status = ALL_CLEAN;
  if (!fixes_to_apply(report, style.errors_only).empty()) {
    std::vector<const check_problem*> applied;
    const int fixed = fix_file_in_place(report.name, report, style.errors_only, applied);
    if (fixed == FIX_READ_FAILED) {
      stream_print(stderr, "kemcheck: %s: cannot read it again to fix it: %s\n",
                   shown_text(report.name).c_str(), strerror(errno));
      status = OUTPUT_FAILED;
    } else if (fixed == FIX_WRITE_FAILED) {
      stream_print(stderr, "kemcheck: %s: cannot write the fixed file, which stays as it was%s%s\n",
                   shown_text(report.name).c_str(), errno != 0 ? ": " : "",
                   errno != 0 ? strerror(errno) : "");
      status = OUTPUT_FAILED;
    }
    for (const check_problem* p : applied)
      stream_print(said, "%s:%d:%d: fixed: %s [%s]\n", shown_text(report.name).c_str(), p->line,
                   p->fix.column, p->fix.what.c_str(), p->code);
    if (!applied.empty()) {
      const std::string name = report.name;
      report.problems.clear();  // their memory given back before the file is checked again
      report.problems.shrink_to_fit();
      report.map = line_map();
      report = check_file(name.c_str());
      leave_out_codes(report, selection);
    }
  }
  output.print(report, style);
  return status == OUTPUT_FAILED ? status : status_with(status, report);
}

// A file to check, with the settings that hold for it: its settings file's, then the command
// line's.
struct file_job {
  std::string file;
  report_style style;
  code_selection selection;
};

int check_files(const std::vector<file_job>& jobs, output_form form, bool fix) {
  const kem_names_listing_session listing;  // the files are named in any letter case
  int status = ALL_CLEAN;
  report_output output(form);
  for (const file_job& job : jobs) {
    if (fix) {
      const int fixed = fix_file(job.file, job.style, form, job.selection, output);
      status = fixed == OUTPUT_FAILED || status == OUTPUT_FAILED ? OUTPUT_FAILED
               : fixed == SOME_REFUSED                           ? SOME_REFUSED
               : status == ALL_CLEAN                             ? fixed
                                                                 : status;
      continue;
    }
    file_report report = check_file(job.file.c_str());
    leave_out_codes(report, job.selection);
    if (status != OUTPUT_FAILED) status = status_with(status, report);
    output.print(report, job.style);
  }
  output.end();
  return status;
}

// The command line's settings over those of the file's settings file: the code lists add up,
// and a severity or a number of problems given on the command line counts over the file's.
file_job job_for(const std::string& file, const check_settings& settings, report_style style,
                 const code_selection& given, bool severity_given, bool max_given) {
  file_job job = {file, style, {}};
  job.selection.excluded = settings.excluded;
  job.selection.included = settings.included;
  job.selection.excluded.insert(job.selection.excluded.end(), given.excluded.begin(),
                                given.excluded.end());
  job.selection.included.insert(job.selection.included.end(), given.included.begin(),
                                given.included.end());
  job.selection.include_given = settings.include_given || given.include_given;
  if (!severity_given && settings.errors_only >= 0) job.style.errors_only = settings.errors_only;
  if (!max_given && settings.max_problems >= 0) job.style.max_problems = settings.max_problems;
  return job;
}

// What a careful tool does at its end: a write error on standard output, seen when the stream
// is flushed and closed, is reported and fails the run. A standard output that was closed when
// the program started went to the null device: the report reached no one, which is a write
// error too, though no write failed. (A usage error writes nothing there.)
int finish(int status) {
  if (status != USAGE_ERROR && console_descriptor_was_closed(1)) {
    fclose(stdout);
    stream_print(stderr, "kemcheck: write error: %s\n", strerror(EBADF));
    return OUTPUT_FAILED;
  }
  if (fflush(stdout) != 0 || ferror(stdout) != 0 || fclose(stdout) != 0) {
    stream_print(stderr, "kemcheck: write error: %s\n", strerror(errno != 0 ? errno : EIO));
    return OUTPUT_FAILED;
  }
  return status;
}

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

// The long options; those without a short form have values beyond any character.
enum long_only_option {
  SEVERITY = 256,
  COLOR,
  JSON,
  JSON_LINES_OPTION,
  ANSWERS,
  REPLAY,
  NORMALIZE,
  EXCLUDE,
  INCLUDE,
  MAX_PROBLEMS,
  FORMAT,
  FIX,
  NO_CONFIG,
  LSP,
  HELP,
  VERSION
};

const option long_options[] = {
    {"quiet", no_argument, nullptr, 'q'},
    {"explain", no_argument, nullptr, 'v'},
    {"severity", required_argument, nullptr, SEVERITY},
    {"color", required_argument, nullptr, COLOR},
    {"colour", required_argument, nullptr, COLOR},
    {"json", no_argument, nullptr, JSON},
    {"json-lines", no_argument, nullptr, JSON_LINES_OPTION},
    {"answers", no_argument, nullptr, ANSWERS},
    {"replay", no_argument, nullptr, REPLAY},
    {"normalize", no_argument, nullptr, NORMALIZE},
    {"normalise", no_argument, nullptr, NORMALIZE},
    {"exclude", required_argument, nullptr, EXCLUDE},
    {"include", required_argument, nullptr, INCLUDE},
    {"max-problems", required_argument, nullptr, MAX_PROBLEMS},
    {"format", required_argument, nullptr, FORMAT},
    {"fix", no_argument, nullptr, FIX},
    {"no-config", no_argument, nullptr, NO_CONFIG},
    {"lsp", no_argument, nullptr, LSP},
    {"help", no_argument, nullptr, HELP},
    {"version", no_argument, nullptr, VERSION},
    {nullptr, 0, nullptr, 0},
};

// A count given on the command line: decimal digits alone, at most a billion or so.
bool read_count(const char* text, int& count) {
  if (*text == '\0' || strspn(text, "0123456789") != strlen(text) || strlen(text) > 9) return false;
  count = static_cast<int>(strtol(text, nullptr, 10));
  return true;
}

// getopt_long's refusal of the option it just read, in the words GNU tools use. The C libraries
// tell the cases apart differently, so they are told apart here by the option's own text: an
// option not known has no value in optopt, a known one that came with "=" takes no argument,
// and any other lacks the one it needs.
int option_error(int result, int argc, char** argv) {
  const std::string arg = optind - 1 < argc ? argv[optind - 1] : "";
  if (arg.compare(0, 2, "--") != 0)
    return usage_error(
        (result == ':' ? "option requires an argument -- '" : "invalid option -- '") +
        std::string(1, static_cast<char>(optopt)) + "'");
  const size_t equals = arg.find('=');
  const std::string name = arg.substr(0, equals);
  if (optopt == 0) return usage_error("unrecognized option '" + name + "'");
  if (equals != std::string::npos)
    return usage_error("option '" + name + "' doesn't allow an argument");
  return usage_error("option '" + name + "' requires an argument");
}

int run(int argc, char** argv) {
  // "/?" and "-?" ask for help as Windows programs take them, wherever they stand before a "--".
  for (int i = 1; i < argc && strcmp(argv[i], "--") != 0; ++i)
    if (strcmp(argv[i], "/?") == 0 || strcmp(argv[i], "-?") == 0) {
      print_help();
      return ALL_CLEAN;
    }
  output_form form = WORDS;
  bool answers = false, normalize = false, fix = false, no_config = false, lsp = false;
  bool replay = false;
  bool severity_given = false, max_given = false;
  report_style style;
  code_selection selection;
  const char* color = "auto";
  opterr = 0;  // the refusals are kemcheck's own, with its exit status
  int result;
  while ((result = getopt_long(argc, argv, ":hqv", long_options, nullptr)) != -1) {
    switch (result) {
      case 'q':
        style.quiet = true;
        break;
      case 'v':
        style.explain = true;
        break;
      case SEVERITY:
        if (strcmp(optarg, "error") != 0 && strcmp(optarg, "warning") != 0)
          return usage_error(std::string("--severity takes error or warning, not '") + optarg +
                             "'");
        style.errors_only = strcmp(optarg, "error") == 0;
        severity_given = true;
        break;
      case COLOR:
        color = optarg;
        if (strcmp(color, "never") != 0 && strcmp(color, "always") != 0 &&
            strcmp(color, "auto") != 0)
          return usage_error(std::string("--color takes never, always or auto, not '") + color +
                             "'");
        break;
      case JSON:
        form = JSON_DOCUMENT;
        style.one_line = false;
        break;
      case JSON_LINES_OPTION:
        form = JSON_LINES;
        style.one_line = false;
        break;
      case ANSWERS:
        answers = true;
        break;
      case REPLAY:
        replay = true;
        break;
      case NORMALIZE:
        normalize = true;
        break;
      case EXCLUDE:
      case INCLUDE: {
        const bool excluding = result == EXCLUDE;
        const std::string refusal =
            add_codes(excluding ? selection.excluded : selection.included, optarg, excluding);
        if (!refusal.empty()) return usage_error(refusal);
        if (!excluding) selection.include_given = true;
        break;
      }
      case MAX_PROBLEMS:
        if (!read_count(optarg, style.max_problems))
          return usage_error(std::string("--max-problems takes a number of 0 or more, not '") +
                             optarg + "'");
        max_given = true;
        break;
      case FORMAT:
        if (strcmp(optarg, "text") == 0 || strcmp(optarg, "gcc") == 0)
          form = WORDS;
        else if (strcmp(optarg, "json") == 0)
          form = JSON_DOCUMENT;
        else if (strcmp(optarg, "json-lines") == 0)
          form = JSON_LINES;
        else if (strcmp(optarg, "sarif") == 0)
          form = SARIF_LOG;
        else if (strcmp(optarg, "checkstyle") == 0)
          form = CHECKSTYLE_XML;
        else if (strcmp(optarg, "diff") == 0)
          form = FIX_DIFF;
        else
          return usage_error(std::string("--format takes text, gcc, json, json-lines, sarif, "
                                         "checkstyle or diff, not '") +
                             optarg + "'");
        style.one_line = strcmp(optarg, "gcc") == 0;
        break;
      case FIX:
        fix = true;
        break;
      case NO_CONFIG:
        no_config = true;
        break;
      case LSP:
        lsp = true;
        break;
      case 'h':  // as a Windows user also tries, beside "-?" and "/?"
      case HELP:
        print_help();
        return ALL_CLEAN;
      case VERSION:
        stream_print(stdout, "kemcheck (kemforge) %d.%d\n", prog_ver_maj, prog_ver_min);
        return ALL_CLEAN;
      default:
        return option_error(result, argc, argv);
    }
  }
  if (lsp) {
    if (optind < argc) return usage_error("--lsp takes no FILE: the editor sends the files");
    system_output_as_bytes();
    return serve_language_protocol(stdin, stdout);
  }
  if (replay) {
    if (optind + 1 != argc || answers || fix || normalize || form != WORDS || style.one_line)
      return usage_error("--replay takes one FILE of answers, and no other option");
    return print_replay(argv[optind]);
  }
  if (answers && optind + 1 == argc && names_json(argv[optind])) {
    if (fix || normalize || form != WORDS || style.one_line)
      return usage_error("--answers from a description takes no other option");
    return print_description_answers(argv[optind]);
  }
  std::vector<std::string> files;
  int standard_inputs = 0;
  for (int i = optind; i < argc; ++i) {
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
  style.color = strcmp(color, "always") == 0 ||
                (strcmp(color, "auto") == 0 && form == WORDS && system_output_shows_colour());
  // Every settings file is read before the first report, so a mistake in one is a usage error.
  std::vector<file_job> jobs;
  std::map<std::string, check_settings> settings_read;
  const std::string home = no_config ? "" : system_home_folder();
  for (const std::string& file : files) {
    check_settings settings;
    const std::string path = no_config ? "" : find_settings_file(file, home);
    if (!path.empty()) {
      auto known = settings_read.find(path);
      if (known == settings_read.end()) {
        const std::string refusal = read_settings_file(path, settings);
        if (!refusal.empty()) return usage_error(shown_text(refusal));
        known = settings_read.emplace(path, settings).first;
      }
      settings = known->second;
    }
    jobs.push_back(job_for(file, settings, style, selection, severity_given, max_given));
  }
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
