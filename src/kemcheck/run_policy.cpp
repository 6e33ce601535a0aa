#include "kemcheck/run_policy.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

#include "check/file_check.h"
#include "check/file_seen.h"
#include "check/fixes.h"
#include "file/kem_names.h"
#include "platform/console.h"
#include "platform/host_system.h"
#include "platform/report_stream.h"

int status_with(int status, const file_report& report, bool errors_only) {
  if (has_errors(report)) return SOME_REFUSED;
  if (!errors_only && has_warnings(report) && status == ALL_CLEAN) return SOME_WARNED;
  return status;
}

int status_after_fix(int status, int fixed) {
  return fixed == OUTPUT_FAILED || status == OUTPUT_FAILED ? OUTPUT_FAILED
         : fixed == SOME_REFUSED                           ? SOME_REFUSED
         : status == ALL_CLEAN                             ? fixed
                                                           : status;
}

file_job job_for(const std::string& file, const check_settings& settings,
                 const given_settings& given) {
  file_job job = {file, given.style, {}};
  job.selection.excluded = settings.excluded;
  job.selection.included = settings.included;
  job.selection.excluded.insert(job.selection.excluded.end(), given.selection.excluded.begin(),
                                given.selection.excluded.end());
  job.selection.included.insert(job.selection.included.end(), given.selection.included.begin(),
                                given.selection.included.end());
  job.selection.include_given = settings.include_given || given.selection.include_given;
  if (!given.severity_given && settings.errors_only >= 0)
    job.style.errors_only = settings.errors_only;
  if (!given.max_given && settings.max_problems >= 0)
    job.style.max_problems = settings.max_problems;
  return job;
}

std::string jobs_for(const std::vector<std::string>& files, bool no_config,
                     const given_settings& given, std::vector<file_job>& jobs) {
  std::map<std::string, check_settings> settings_read;
  const std::string home = no_config ? "" : system_home_folder();
  for (const std::string& file : files) {
    check_settings settings;
    const std::string path = no_config ? "" : find_settings_file(file, home);
    if (!path.empty()) {
      auto known = settings_read.find(path);
      if (known == settings_read.end()) {
        const std::string refusal = read_settings_file(path, settings);
        if (!refusal.empty()) return refusal;
        known = settings_read.emplace(path, settings).first;
      }
      settings = known->second;
    }
    jobs.push_back(job_for(file, settings, given));
  }
  return "";
}

namespace {

// Says on standard error that the file changed since the check read it: another program wrote
// it meanwhile, and what it wrote stays.
void say_changed(const std::string& name) {
  stream_print(stderr,
               "kemcheck: %s: changed since kemcheck read it: left as it now is, without "
               "the fixes\n",
               shown_text(name).c_str());
}

// Says on standard error that the file is no plain file (a pipe, a device), which --fix never
// writes into: a pipe would be waited on, and then replaced by a file.
void say_not_a_file(const std::string& name) {
  stream_print(stderr, "kemcheck: %s: not a regular file: --fix leaves it as it is\n",
               shown_text(name).c_str());
}

// Whether --fix may read the file a FILE argument names, by the name check_file opens first:
// where that is a pipe, a device or a socket it is never opened, so a pipe without a writer
// cannot hold the run. (A directory is reported as one that cannot be opened, as without --fix.)
// Says so where it may not.
bool fixable_kind(const std::string& file) {
  std::string path = file;
  if (input_path_length(file.c_str()) > path.size()) path += ".KEM";
  file_version version;
  if (!system_file_version(path.c_str(), version)) {
    char matched[4096 + 1024];  // as the directory and its longest name
    if (!kem_input_match(path.c_str(), matched, sizeof matched) ||
        !system_file_version(matched, version))
      return true;  // check_file says what it finds, or that nothing can be opened
    path = matched;
  }
  std::error_code unknown;
  if (version.regular || std::filesystem::is_directory(std::filesystem::u8path(path), unknown))
    return true;
  say_not_a_file(path);
  return false;
}

// The certain fixes written into the file, as the report (after the selection) has them, only
// while the file is still the one the check read: its state when the check opened it is its state
// now, and its bytes stay the same until the fixed file takes its place. Says on standard error
// where the file cannot be read again, was changed or cannot be written; fills applied with what
// was fixed. Returns OUTPUT_FAILED for any of them (changed set for a change), else ALL_CLEAN.
int write_fixes(const file_report& report, const report_style& style,
                std::vector<const check_problem*>& applied, bool& changed) {
  file_seen seen;
  changed = false;
  const int unseen = see_file(report.name, seen) ? 0 : errno;  // EAGAIN: written while read
  if (unseen == EINVAL) {
    say_not_a_file(report.name);
    return OUTPUT_FAILED;
  }
  if (unseen != 0 && unseen != EAGAIN) {
    stream_print(stderr, "kemcheck: %s: cannot read it again to fix it: %s\n",
                 shown_text(report.name).c_str(), strerror(unseen));
    return OUTPUT_FAILED;
  }
  // Where the system did not tell the file's state at the check's opening, its bytes still must
  // stay as they are now until the fixed file takes their place.
  const bool changed_since_check =
      report.opened_as.known && !same_file_version(seen.version, report.opened_as);
  const int fixed = unseen == EAGAIN || changed_since_check
                        ? FIX_CHANGED
                        : fix_file_in_place(report.name, report, style.errors_only, applied, &seen);
  if (fixed == FIX_CHANGED) {
    changed = true;
    say_changed(report.name);
    return OUTPUT_FAILED;
  }
  if (fixed == FIX_READ_FAILED) {
    stream_print(stderr, "kemcheck: %s: cannot read it again to fix it: %s\n",
                 shown_text(report.name).c_str(), strerror(errno));
    return OUTPUT_FAILED;
  }
  if (fixed == FIX_WRITE_FAILED) {
    stream_print(stderr, "kemcheck: %s: cannot write the fixed file, which stays as it was%s%s\n",
                 shown_text(report.name).c_str(), errno != 0 ? ": " : "",
                 errno != 0 ? strerror(errno) : "");
    return OUTPUT_FAILED;
  }
  return ALL_CLEAN;
}

// --fix: the certain fixes written into the file, each said as it is made, then the file checked
// again; pass after pass, as a fix can bring to light a problem another hid, until no certain fix
// is left or a pass changes nothing; then the file reported as it now is. The fixed file replaces
// the old one only once it is whole, and only where nobody wrote the file since it was read.
int fix_file(const file_job& job, output_form form, report_output& output) {
  if (!fixable_kind(job.file)) return OUTPUT_FAILED;
  file_report report = check_file(job.file.c_str());
  leave_out_codes(report, job.selection);
  // Where the report is for scripts, what was fixed goes to standard error.
  FILE* said = form == WORDS ? stdout : stderr;
  int status = ALL_CLEAN;
  bool changed = false;
  for (int pass = 0; pass < FIX_PASSES && status == ALL_CLEAN &&
                     !fixes_to_apply(report, job.style.errors_only).empty();
       ++pass) {
    std::vector<const check_problem*> applied;
    status = write_fixes(report, job.style, applied, changed);
    for (const check_problem* p : applied)
      stream_print(said, "%s:%d:%d: fixed: %s [%s]\n", shown_text(report.name).c_str(), p->line,
                   p->fix.column, p->fix.what.c_str(), p->code);
    if (applied.empty() && !changed) break;
    const std::string name = report.name;
    report.problems.clear();  // their memory given back before the file is checked again
    report.problems.shrink_to_fit();
    report.map = line_map();
    report = check_file(name.c_str());
    leave_out_codes(report, job.selection);
  }
  output.print(report, job.style, job.selection);
  return status == OUTPUT_FAILED ? status : status_with(status, report, job.style.errors_only);
}

}  // namespace

int check_files(const std::vector<file_job>& jobs, output_form form, bool fix) {
  const kem_names_listing_session listing;  // the files are named in any letter case
  int status = ALL_CLEAN;
  report_output output(form);
  for (const file_job& job : jobs) {
    if (fix) {
      status = status_after_fix(status, fix_file(job, form, output));
      continue;
    }
    file_report report = check_file(job.file.c_str());
    leave_out_codes(report, job.selection);
    if (status != OUTPUT_FAILED) status = status_with(status, report, job.style.errors_only);
    output.print(report, job.style, job.selection);
  }
  output.end();
  return status;
}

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
