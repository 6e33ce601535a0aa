#include "platform/safe_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

// The temporary file of the output being written, for the signal handler: an interrupted
// run leaves neither a half file under the real name nor a stray temporary file.
char pending_temp[64];
volatile sig_atomic_t temp_pending = 0;
const int cleanup_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
struct sigaction saved_actions[sizeof cleanup_signals / sizeof cleanup_signals[0]];

void remove_temp_on_signal(int signo) {
  if (temp_pending) unlink(pending_temp);
  signal(signo, SIG_DFL);
  raise(signo);
}

void watch_signals(const char* temp_name) {
  snprintf(pending_temp, sizeof pending_temp, "%s", temp_name);
  temp_pending = 1;
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = remove_temp_on_signal;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < sizeof cleanup_signals / sizeof cleanup_signals[0]; ++i)
    sigaction(cleanup_signals[i], &action, &saved_actions[i]);
}

void unwatch_signals() {
  temp_pending = 0;
  for (size_t i = 0; i < sizeof cleanup_signals / sizeof cleanup_signals[0]; ++i)
    sigaction(cleanup_signals[i], &saved_actions[i], nullptr);
}

void drop_temp(safe_output& out) {
  if (out.file != nullptr) fclose(out.file);
  out.file = nullptr;
  unlink(out.temp_name);
  unwatch_signals();
}

}  // namespace

int safe_output_open(safe_output& out, const char* final_name) {
  out.file = nullptr;
  out.final_name = final_name;
  out.temp_name[0] = '\0';

  struct stat existing;
  if (stat(final_name, &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return 1;
    if (access(final_name, W_OK) != 0) return 1;
  }

  // Blocked while the name is taken, so an interrupt cannot leave the file unnoticed.
  sigset_t block, previous;
  sigemptyset(&block);
  for (int signo : cleanup_signals) sigaddset(&block, signo);
  sigprocmask(SIG_BLOCK, &block, &previous);

  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    snprintf(out.temp_name, sizeof out.temp_name, ".kemforge-%ld-%d.tmp",
             static_cast<long>(getpid()), attempt);
    fd = open(out.temp_name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return 1;
  }
  watch_signals(out.temp_name);
  sigprocmask(SIG_SETMASK, &previous, nullptr);

  out.file = fdopen(fd, "w");
  if (out.file == nullptr) {
    close(fd);
    drop_temp(out);
    return 1;
  }
  setvbuf(out.file, nullptr, _IOFBF, 1 << 16);  // a large description in few writes
  return 0;
}

int safe_output_commit(safe_output& out) {
  if (out.file == nullptr) return 1;
  int fd = fileno(out.file);
  bool ok = fflush(out.file) == 0 && ferror(out.file) == 0;

  struct stat existing;
  if (ok && stat(out.final_name, &existing) == 0 && S_ISREG(existing.st_mode))
    ok = fchmod(fd, existing.st_mode & 07777) == 0;
  // Reach the disk before the rename, so a crash cannot leave an empty file under the name.
  if (ok && fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP) ok = false;

  FILE* file = out.file;
  out.file = nullptr;
  if (fclose(file) != 0) ok = false;
  if (ok && rename(out.temp_name, out.final_name) != 0) ok = false;
  if (!ok) {
    unlink(out.temp_name);
    out.temp_name[0] = '\0';
    unwatch_signals();
    return 1;
  }
  out.temp_name[0] = '\0';
  unwatch_signals();
  return 0;
}

void safe_output_discard(safe_output& out) {
  if (out.temp_name[0] != '\0') drop_temp(out);
}
