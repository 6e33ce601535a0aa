#include "kemcheck/run_policy.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "check/file_check.h"
#include "check/fixes.h"
#include "file/kem_names.h"
#include "platform/console.h"
#include "platform/host_system.h"
#include "platform/report_stream.h"

int status_with(int status, const file_report& report) {
  if (has_errors(report)) return SOME_REFUSED;
  if (has_warnings(report) && status == ALL_CLEAN) return SOME_WARNED;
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

// The certain fixes written into the file, as the report (after the selection) has them. Says
// on standard error where the file cannot be read again or written; fills applied with what was
// fixed. Returns OUTPUT_FAILED for either, else ALL_CLEAN.
int write_fixes(const file_report& report, const report_style& style,
                std::vector<const check_problem*>& applied) {
  const int fixed = fix_file_in_place(report.name, report, style.errors_only, applied);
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
// the old one only once it is whole.
int fix_file(const file_job& job, output_form form, report_output& output) {
  file_report report = check_file(job.file.c_str());
  leave_out_codes(report, job.selection);
  // Where the report is for scripts, what was fixed goes to standard error.
  FILE* said = form == WORDS ? stdout : stderr;
  int status = ALL_CLEAN;
  for (int pass = 0; pass < FIX_PASSES && status == ALL_CLEAN &&
                     !fixes_to_apply(report, job.style.errors_only).empty();
       ++pass) {
    std::vector<const check_problem*> applied;
    status = write_fixes(report, job.style, applied);
    for (const check_problem* p : applied)
      stream_print(said, "%s:%d:%d: fixed: %s [%s]\n", shown_text(report.name).c_str(), p->line,
                   p->fix.column, p->fix.what.c_str(), p->code);
    if (applied.empty()) break;
    const std::string name = report.name;
    report.problems.clear();  // their memory given back before the file is checked again
    report.problems.shrink_to_fit();
    report.map = line_map();
    report = check_file(name.c_str());
    leave_out_codes(report, job.selection);
  }
  output.print(report, job.style, job.selection);
  return status == OUTPUT_FAILED ? status : status_with(status, report);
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
    if (status != OUTPUT_FAILED) status = status_with(status, report);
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
