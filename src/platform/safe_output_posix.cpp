// The replace sequence: mkstemp (0600, exclusive) beside the final name, fchown and fchmod to
// the final owner and mode, the writes, fflush, fsync, fclose, rename over the final name, and
// an fsync of its directory so that the new name survives a power loss as well.

#include "platform/safe_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// The temporary file of the output being written, for the signal handler: an interrupted
// run leaves neither a half file under the real name nor a stray temporary file. A signal
// that was ignored when the watch began (HUP under nohup, INT in a background job) stays
// ignored, so it cannot end a run that would otherwise have gone on.
char pending_temp[SAFE_OUTPUT_NAME_SIZE];
volatile sig_atomic_t temp_pending = 0;
const int cleanup_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
constexpr size_t CLEANUP_SIGNAL_COUNT = sizeof cleanup_signals / sizeof cleanup_signals[0];
struct sigaction saved_actions[CLEANUP_SIGNAL_COUNT];
// Over a file-size limit a write fails with EFBIG instead of ending the run, so the limit is
// reported as any other write error.
struct sigaction saved_xfsz_action;

// The stream's buffer lives here, so that writing takes nothing from the heap but the stream.
char output_buffer[1 << 16];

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
  for (size_t i = 0; i < CLEANUP_SIGNAL_COUNT; ++i) {
    sigaction(cleanup_signals[i], nullptr, &saved_actions[i]);
    if (saved_actions[i].sa_handler != SIG_IGN) sigaction(cleanup_signals[i], &action, nullptr);
  }
  struct sigaction ignore;
  memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &saved_xfsz_action);
}

void unwatch_signals() {
  temp_pending = 0;
  for (size_t i = 0; i < CLEANUP_SIGNAL_COUNT; ++i)
    sigaction(cleanup_signals[i], &saved_actions[i], nullptr);
  sigaction(SIGXFSZ, &saved_xfsz_action, nullptr);
}

void drop_temp(safe_output& out) {
  if (out.file != nullptr) fclose(out.file);
  out.file = nullptr;
  unlink(out.temp_name);
  out.temp_name[0] = '\0';
  unwatch_signals();
}

// The permission bits a plain creation gives: 0666 less the umask.
mode_t plain_creation_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Gives the temporary file the owner, group and mode that the final name will have. The owner
// is kept where the system allows it; the mode must take.
bool give_final_attributes(int fd, const struct stat* existing) {
  if (existing == nullptr) return fchmod(fd, plain_creation_mode()) == 0;
  struct stat own;
  if (fstat(fd, &own) != 0) return false;
  if ((own.st_uid != existing->st_uid || own.st_gid != existing->st_gid) &&
      fchown(fd, existing->st_uid, existing->st_gid) != 0 && errno != EPERM)
    return false;
  return fchmod(fd, existing->st_mode & 07777) == 0;  // after fchown, which may clear set-id bits
}

// The length of the folder part of a name: up to and with its last '/'; 0 for a bare name.
size_t folder_length(const char* name) {
  const char* slash = strrchr(name, '/');
  return slash != nullptr ? static_cast<size_t>(slash - name) + 1 : 0;
}

// Makes a completed rename durable. The name is in place already, so a directory that cannot
// be synced (some file systems refuse) changes nothing about the result.
void sync_folder_of(const char* name) {
  char folder[SAFE_OUTPUT_NAME_SIZE] = ".";
  const size_t length = folder_length(name);
  if (length > 0 && length < sizeof folder)
    snprintf(folder, sizeof folder, "%.*s", static_cast<int>(length), name);
  int dir_fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return;
  fsync(dir_fd);
  close(dir_fd);
}

}  // namespace

int safe_output_open(safe_output& out, const char* final_name) {
  out.file = nullptr;
  out.final_name = final_name;
  out.temp_name[0] = '\0';

  // A symbolic link in the output's place is itself replaced, as a new file would be: its
  // target is never consulted, so neither its mode nor its owner passes to the output.
  struct stat existing;
  bool replacing = lstat(final_name, &existing) == 0 && !S_ISLNK(existing.st_mode);
  if (replacing && (S_ISDIR(existing.st_mode) || access(final_name, W_OK) != 0)) return 1;
  const size_t folder = folder_length(final_name);
  if (snprintf(out.temp_name, sizeof out.temp_name, "%.*s.%s.XXXXXX", static_cast<int>(folder),
               final_name, final_name + folder) >= static_cast<int>(sizeof out.temp_name)) {
    out.temp_name[0] = '\0';
    return 1;
  }

  // Blocked while the name is taken, so an interrupt cannot leave the file unnoticed.
  sigset_t block, previous;
  sigemptyset(&block);
  for (int signo : cleanup_signals) sigaddset(&block, signo);
  sigprocmask(SIG_BLOCK, &block, &previous);
  int fd = mkstemp(out.temp_name);
  if (fd < 0) {
    out.temp_name[0] = '\0';
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return 1;
  }
  watch_signals(out.temp_name);
  sigprocmask(SIG_SETMASK, &previous, nullptr);

  fcntl(fd, F_SETFD, FD_CLOEXEC);
  if (!give_final_attributes(fd, replacing ? &existing : nullptr) ||
      (out.file = fdopen(fd, "w")) == nullptr) {
    close(fd);
    drop_temp(out);
    return 1;
  }
  setvbuf(out.file, output_buffer, _IOFBF, sizeof output_buffer);
  return 0;
}

int safe_output_commit(safe_output& out) { return safe_output_commit_if(out, nullptr, nullptr); }

int safe_output_commit_if(safe_output& out, bool (*still_there)(void* context), void* context) {
  if (out.file == nullptr) return 1;
  int fd = fileno(out.file);
  bool ok = fflush(out.file) == 0 && ferror(out.file) == 0;
  // Reach the disk before the rename, so a crash cannot leave an empty file under the name.
  if (ok && fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP) ok = false;

  FILE* file = out.file;
  out.file = nullptr;
  if (fclose(file) != 0) ok = false;
  if (ok && still_there != nullptr && !still_there(context)) {
    drop_temp(out);
    return 2;
  }
  if (ok && rename(out.temp_name, out.final_name) != 0) ok = false;
  if (!ok) {
    drop_temp(out);
    return 1;
  }
  out.temp_name[0] = '\0';
  unwatch_signals();
  sync_folder_of(out.final_name);
  return 0;
}

void safe_output_discard(safe_output& out) {
  if (out.temp_name[0] != '\0') drop_temp(out);
}
