/*
 * Turns the command line into a check_options, or ends the run with an exit status after printing
 * the help, the version or a refusal. read_options drives the work: it takes one option at a time
 * from getopt_long and hands it to take_value or take_flag, which write into the caller's
 * structure as they go. Between these functions -1 means that the run goes on, and zero or more is
 * the status to exit with. Options are applied in the order they stand, so a later --format or
 * --json replaces an earlier one. getopt_long keeps its place in globals (optind, optarg, optopt),
 * so option_error has to look at them before the next option is read.
 */
#include "kemcheck/options.h"

#include <getopt.h>

#include <cstdlib>
#include <cstring>

#include "model/program_identity.h"
#include "platform/host_system.h"
#include "platform/report_stream.h"

// The whole text is one format string whose single %s, far down, takes system_code_pages(); a
// percent sign added to the wording has to be doubled. The \x escapes spell an arrow in UTF-8, and
// the space after the last one matters: a hexadecimal digit straight after it would be read as
// part of the escape.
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
               "      --severity=error  print only the errors; warnings then do not count for\n"
               "                 the exit status\n"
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
               "      --build    for one FILE of descriptions in JSON (the array --json prints\n"
               "                 for several files), write each router's file into the\n"
               "                 current folder as 'kemforge NAME' writes it from its answers,\n"
               "                 NAME its \"file\"; every router that cannot be made is named\n"
               "                 with all its reasons, and the others are still made\n"
               "      --all-or-none  with --build: write no file unless every router can be\n"
               "                 made\n"
               "      --diff     for two FILEs, OLD and NEW, say field by field what changed\n"
               "                 (\"side B: bit rate 78K \xE2\x86\x92 1.25M\"), a change a line; "
               "exit 0 when\n"
               "                 they describe the same router, 1 when they differ, 2 when one\n"
               "                 cannot be read or is refused; with --json, one JSON object\n"
               "      --fields   for one FILE, its fields a line each, comments without their\n"
               "                 numbers: what a diff of two versions compares (git's textconv)\n"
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
               "read (or --answers finds none, or --build cannot make a router), 2 when every\n"
               "file reads but some have warnings, 3 when the command line is wrong, 4 when the\n"
               "output cannot be written or memory runs out.\n",
               system_code_pages());
}

// Returns the status as well as printing, so that a caller can refuse in one statement. The
// message goes in as an argument and not as the format, because it often quotes what the user
// typed, and a % in that must come out as it is.
int usage_error(const std::string& message) {
  stream_print(stderr, "kemcheck: %s\nTry 'kemcheck --help' for more information.\n",
               message.c_str());
  return USAGE_ERROR;
}

namespace {

// The long options; those without a short form have values beyond any character.
enum long_only_option {
  // The names after this one count up from 256, so they cannot meet 'q', 'v' or 'h', nor the '?'
  // and ':' that getopt_long returns for its refusals. Their order carries no meaning.
  SEVERITY = 256,
  COLOR,
  JSON,
  JSON_LINES_OPTION,
  ANSWERS,
  REPLAY,
  BUILD,
  ALL_OR_NONE,
  NORMALIZE,
  EXCLUDE,
  INCLUDE,
  MAX_PROBLEMS,
  FORMAT,
  FIX,
  NO_CONFIG,
  LSP,
  DIFF,
  FIELDS,
  HELP,
  VERSION
};

// A null flag in each row makes getopt_long return the row's last member, which take_flag and
// take_value switch on. Two spellings of one option share that value and the kind of argument, as
// possibilities expects. A new option needs a row here and a case in one of those functions, and
// one with a value must also join the test in read_options. The row of nulls has to stay last:
// getopt_long and possibilities both stop at it.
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
    {"build", no_argument, nullptr, BUILD},
    {"all-or-none", no_argument, nullptr, ALL_OR_NONE},
    {"normalize", no_argument, nullptr, NORMALIZE},
    {"normalise", no_argument, nullptr, NORMALIZE},
    {"exclude", required_argument, nullptr, EXCLUDE},
    {"include", required_argument, nullptr, INCLUDE},
    {"max-problems", required_argument, nullptr, MAX_PROBLEMS},
    {"format", required_argument, nullptr, FORMAT},
    {"fix", no_argument, nullptr, FIX},
    {"no-config", no_argument, nullptr, NO_CONFIG},
    {"lsp", no_argument, nullptr, LSP},
    {"diff", no_argument, nullptr, DIFF},
    {"fields", no_argument, nullptr, FIELDS},
    {"help", no_argument, nullptr, HELP},
    {"version", no_argument, nullptr, VERSION},
    {nullptr, 0, nullptr, 0},
};

// A count given on the command line: decimal digits alone, at most a billion or so.
bool read_count(const char* text, int& count) {
  // The empty text is tested first because it would pass the comparison of lengths, 0 against 0.
  // Asking for digits throughout refuses the signs and leading spaces that strtol would take. Nine
  // digits give at most 999999999, which fits a 32-bit int; ten are refused even when they begin
  // with zeros. On false, count keeps its old value.
  if (*text == '\0' || strspn(text, "0123456789") != strlen(text) || strlen(text) > 9) return false;
  count = static_cast<int>(strtol(text, nullptr, 10));
  return true;
}

// Where a prefix names several options that differ (two spellings of one option do not), those
// options in the order of the table, each as " '--name'", as getopt_long names them; else "".
std::string possibilities(const std::string& prefix) {
  // The prefix comes without its dashes. For "no" the table yields normalize, then normalise,
  // which is passed over as the same option, then no-config, which differs: the result is "
  // '--normalize' '--no-config'". For "norm" the two spellings alone match, nothing differs, and
  // the result is empty.
  const option* first = nullptr;
  bool differ = false;
  std::string named;
  for (const option* o = long_options; o->name != nullptr; ++o) {
    if (strncmp(o->name, prefix.c_str(), prefix.size()) != 0) continue;
    // Later matches are compared with the first one; a different value or kind of argument is what
    // makes the prefix ambiguous.
    if (first == nullptr)
      first = o;
    else if (o->has_arg == first->has_arg && o->val == first->val)
      continue;
    else
      differ = true;
    named += std::string(" '--") + o->name + "'";
  }
  // One match also fills named, so it is differ, and not an empty list, that decides.
  return differ ? named : "";
}

// getopt_long's refusal of the option it just read, in the words GNU tools use. The C libraries
// tell the cases apart differently, so they are told apart here by the option's own text: an
// option not known has no value in optopt, a known one that came with "=" takes no argument,
// and any other lacks the one it needs.
int option_error(int result, int argc, char** argv) {
  const std::string arg = optind - 1 < argc ? argv[optind - 1] : "";
  // A short option is named by its letter in optopt, since several may share one argument, as in
  // -qv. The cases below are for long options, which are quoted as they were typed.
  if (arg.compare(0, 2, "--") != 0)
    return usage_error(
        (result == ':' ? "option requires an argument -- '" : "invalid option -- '") +
        std::string(1, static_cast<char>(optopt)) + "'");
  const size_t equals = arg.find('=');
  // Without an '=' the position is npos, and substr then takes the whole argument. With one,
  // --colr=auto is named as --colr.
  const std::string name = arg.substr(0, equals);
  // Both an ambiguous and an unknown name arrive with optopt 0, and possibilities tells them
  // apart: --no lists its candidates, while --nothing matches no row and is unrecognized.
  if (optopt == 0) {
    const std::string possible = possibilities(name.substr(2));
    if (!possible.empty())
      return usage_error("option '" + name + "' is ambiguous; possibilities:" + possible);
    return usage_error("unrecognized option '" + name + "'");
  }
  // So --quiet=yes is told that it allows no argument, and --severity as the last word that it
  // requires one.
  if (equals != std::string::npos)
    return usage_error("option '" + name + "' doesn't allow an argument");
  return usage_error("option '" + name + "' requires an argument");
}

// An option that takes no argument, read into options, or getopt_long's refusal. Returns -1 when
// the run goes on, else the status it ends with.
int take_flag(int result, check_options& options, int argc, char** argv) {
  report_style& style = options.given.style;
  switch (result) {
    case 'q':
      style.quiet = true;
      break;
    case 'v':
      style.explain = true;
      break;
    case JSON:
      options.form = JSON_DOCUMENT;
      // Clears what an earlier --format=gcc set, so that the last choice of form holds whole.
      style.one_line = false;
      break;
    case JSON_LINES_OPTION:
      options.form = JSON_LINES;
      style.one_line = false;
      break;
    case ANSWERS:
      options.answers = true;
      break;
    case REPLAY:
      options.replay = true;
      break;
    case BUILD:
      options.build = true;
      break;
    case ALL_OR_NONE:
      options.all_or_none = true;
      break;
    case NORMALIZE:
      options.normalize = true;
      break;
    case FIX:
      options.fix = true;
      break;
    case NO_CONFIG:
      options.no_config = true;
      break;
    case LSP:
      options.lsp = true;
      break;
    case DIFF:
      options.diff = true;
      break;
    case FIELDS:
      options.fields = true;
      break;
    case 'h':  // as a Windows user also tries, beside "-?" and "/?"
    case HELP:
      print_help();
      // Ends the run at once: what follows --help is not looked at, while a wrong option before it
      // has already been refused.
      return ALL_CLEAN;
    case VERSION:
      stream_print(stdout, "kemcheck (kemforge) %d.%d\n", prog_ver_maj, prog_ver_min);
      return ALL_CLEAN;
    // Both of getopt_long's refusals, '?' and ':', come here, as they are not among the valued
    // options.
    default:
      return option_error(result, argc, argv);
  }
  return -1;
}

// --format's value: the form it names, and whether it is the one-line form of compilers.
int take_format(const char* value, check_options& options) {
  // The words are compared whole and by case; unlike the names of long options, they cannot be
  // shortened. text and gcc give the same form and are told apart by one_line below.
  if (strcmp(value, "text") == 0 || strcmp(value, "gcc") == 0)
    options.form = WORDS;
  else if (strcmp(value, "json") == 0)
    options.form = JSON_DOCUMENT;
  else if (strcmp(value, "json-lines") == 0)
    options.form = JSON_LINES;
  else if (strcmp(value, "sarif") == 0)
    options.form = SARIF_LOG;
  else if (strcmp(value, "checkstyle") == 0)
    options.form = CHECKSTYLE_XML;
  else if (strcmp(value, "diff") == 0)
    options.form = FIX_DIFF;
  else
    return usage_error(std::string("--format takes text, gcc, json, json-lines, sarif, "
                                   "checkstyle or diff, not '") +
                       value + "'");
  // Assigned for each accepted form and not just set for gcc, so that --format=gcc followed by
  // --format=text ends with one_line false.
  options.given.style.one_line = strcmp(value, "gcc") == 0;
  return -1;
}

// An option with its value, read into options: as take_flag.
int take_value(int result, const char* value, check_options& options) {
  given_settings& given = options.given;
  switch (result) {
    case SEVERITY:
      if (strcmp(value, "error") != 0 && strcmp(value, "warning") != 0)
        return usage_error(std::string("--severity takes error or warning, not '") + value + "'");
      given.style.errors_only = strcmp(value, "error") == 0;
      // Set for warning too, which leaves errors_only false: that value alone would not show that
      // the option was given.
      given.severity_given = true;
      return -1;
    case COLOR:
      options.color = value;
      if (strcmp(value, "never") != 0 && strcmp(value, "always") != 0 && strcmp(value, "auto") != 0)
        return usage_error(std::string("--color takes never, always or auto, not '") + value + "'");
      return -1;
    case EXCLUDE:
    case INCLUDE: {
      // Both options go through add_codes, which gets the list to fill and which of the two it is
      // for. It answers with the words of a refusal, or with an empty string when the codes were
      // taken.
      const bool excluding = result == EXCLUDE;
      code_selection& selection = given.selection;
      const std::string refusal =
          add_codes(excluding ? selection.excluded : selection.included, value, excluding);
      if (!refusal.empty()) return usage_error(refusal);
      // Reached when the codes were accepted, so a refused list does not count as given.
      if (!excluding) selection.include_given = true;
      return -1;
    }
    case MAX_PROBLEMS:
      // Writes straight into the style, which is left as it was if the number is refused.
      if (!read_count(value, given.style.max_problems))
        return usage_error(std::string("--max-problems takes a number of 0 or more, not '") +
                           value + "'");
      // Tells --max-problems=0 from no such option, since 0 is also the default.
      given.max_given = true;
      return -1;
    case FORMAT:
      return take_format(value, options);
  }
  // The six options that read_options sends here have all returned above.
  return -1;
}

}  // namespace

// Returns -1 when options is filled and the run may go on, else the status to exit with; options
// may then be partly filled. getopt_long may reorder argv to bring the options before the files,
// so the files are to be read from this same argv, starting at first_file.
int read_options(int argc, char** argv, check_options& options) {
  // "/?" and "-?" ask for help as Windows programs take them, wherever they stand before a "--".
  for (int i = 1; i < argc && strcmp(argv[i], "--") != 0; ++i)
    if (strcmp(argv[i], "/?") == 0 || strcmp(argv[i], "-?") == 0) {
      // This has to come before getopt_long, which returns '?' for any unknown option and would
      // leave "/?" among the files. The scan compares whole arguments without knowing what they
      // belong to, so help is printed even if a wrong option stands earlier.
      print_help();
      return ALL_CLEAN;
    }
  opterr = 0;  // the refusals are kemcheck's own, with its exit status
  int result;
  // The leading ':' in the short options makes a missing argument come back as ':' and not as '?'.
  while ((result = getopt_long(argc, argv, ":hqv", long_options, nullptr)) != -1) {
    // optarg is passed on for these six alone; their rows require an argument, so it is not null
    // here. If the argument is missing, the result is ':' and goes to take_flag, which refuses it.
    const bool valued = result == SEVERITY || result == COLOR || result == EXCLUDE ||
                        result == INCLUDE || result == MAX_PROBLEMS || result == FORMAT;
    const int status =
        valued ? take_value(result, optarg, options) : take_flag(result, options, argc, argv);
    // Zero ends the run as well: it is what --help and --version give.
    if (status >= 0) return status;
  }
  // After the loop optind stands at the first argument that is not an option, or equals argc when
  // no file was named.
  options.first_file = optind;
  return -1;
}
