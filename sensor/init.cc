/*
 * Checks that no other instance is running and prepares what the daemon keeps on disk.
 * singletonize reads the pid an earlier run left behind, while misc_init truncates that same file
 * and writes the current pid, so the check has to come first. misc_init in turn makes the storage
 * directory before it opens the pid file inside it, then logs the versions and sets up the time.
 */
#include "sensor/init.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/device_root.h"
#include "platform/proc_fs.h"
#include "sensor/event_handler.h"
#include "sensor/fusion/fusion_lib.h"
#include "sensor/trace.h"
#include "sensor/util_misc.h"

#define TRACE_MODULE "init"

namespace {

// A buffer for read_exe_link needs one byte more than this: readlink adds no terminator, and the
// zero goes to buf[n] with n up to 127.
constexpr size_t kLinkMax = 127;

// Reads the link into buf (at most kLinkMax bytes), terminated. False on error.
bool read_exe_link(int pid, char* buf) {
  std::string link = "/proc/" + std::to_string(pid) + "/exe";
  ssize_t n = readlink(platform::ProcPath(link).c_str(), buf, kLinkMax);
  if (n < 0) {
    TRACE_E_ERRNO("error read link: %s", link.c_str());
    return false;
  }
  buf[n] = '\0';
  return true;
}

}  // namespace

// A step that fails returns and lets start-up go on, since a missing pid file or a vanished /proc
// entry proves no running instance.
void singletonize(void) {
  int fd = open(platform::DevicePath(kPidFilePath).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  int pid = 0;
  int r = txt_file_read_int(fd, &pid, 1);
  close(fd);
  if (r != 0) return;

  std::string stat_path = "/proc/" + std::to_string(pid) + "/stat";
  fd = open(platform::ProcPath(stat_path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char text[128];
  ssize_t n = read(fd, text, sizeof(text) - 1);
  close(fd);
  if (n <= 0) return;
  text[n] = '\0';
  int stat_pid = 0;
  char command[64] = "";
  char state = '\0';
  if (std::sscanf(text, "%11d %63s %c", &stat_pid, command, &state) != 3) return;
  TRACE_I("state of another process <%d> %s : %c", stat_pid, command, state);

  // The pid file may hold a number the system has since given to this very process. Without this
  // test both links below would match and the daemon would quit because of itself.
  if (pid == static_cast<int>(getpid())) return;

  char prev_exe[kLinkMax + 1];
  char curr_exe[kLinkMax + 1];
  if (!read_exe_link(pid, prev_exe)) return;
  TRACE_I("path of previous exe: %s", prev_exe);
  if (!read_exe_link(static_cast<int>(getpid()), curr_exe)) return;
  TRACE_I("path of curr exe: %s", curr_exe);

  // A reused pid that now belongs to another program shows up here as a different path.
  if (std::strncmp(prev_exe, curr_exe, kLinkMax) != 0) {
    TRACE_I("not same exe");
    return;
  }
  if (state == 'Z' || std::strchr("RSDTW", state) == nullptr) return;
  std::printf("another instance <%d> already running, quit!\n", pid);
  std::exit(0);
}

void storage_init(void) {
  std::string dir = platform::DevicePath(kStorageDir);
  struct stat st;
  // A link at the name is not taken for the directory.
  int r = lstat(dir.c_str(), &st);
  bool missing = r != 0 && errno == ENOENT;
  bool is_dir = r == 0 && S_ISDIR(st.st_mode);
  if (!is_dir && !missing) TRACE_W("a file of the same name exists");
  if (!is_dir) {
    TRACE_I("create path of storage");
    // Removes a plain file or a link at the name, not the link's target. When nothing is there the
    // call fails without effect, so its result is ignored.
    unlink(dir.c_str());
    if (mkdir(dir.c_str(), kStorageDirMode) != 0) TRACE_E_ERRNO("error creating storage dir");
  }
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // The umask can cut the mode given to mkdir, and a directory that already existed may carry
  // another one, so the mode is set again on the open descriptor.
  if (fd < 0 || fchmod(fd, kStorageDirMode) != 0) TRACE_E_ERRNO("error chmod on %s", kStorageDir);
  if (fd >= 0) close(fd);
}

void misc_init(void) {
  storage_init();
  int fd = open(platform::DevicePath(kPidFilePath).c_str(),
                O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, kStorageFileMode);
  if (fd < 0) {
    TRACE_E_ERRNO("error openning file: %s", kPidFilePath);
  } else {
    // The mode passed to open applies only to a file it creates; this covers one left by an
    // earlier run.
    fchmod(fd, kStorageFileMode);
    txt_file_write_int(fd, static_cast<int>(getpid()), 1, 1);
    close(fd);
  }
  trace_log_reopen();
  // The storage directory may only now exist.
  if (g_fd_fault_report < 0) fault_report_open();
  TRACE_I("<<------tilmon <%d> started------>>", static_cast<int>(getpid()));
  dump_ver();
  time_init();
}

void dump_ver(void) {
  TRACE_I("daemon_ver: %X(H) desc: %s info: %s\n\n", kDaemonVersion, kDaemonBuild, "");
  uint32_t version = 0;
  char type = '?';
  const char* banner = "";
  fusion_lib_get_version(&version, &type, &banner);
  TRACE_I("algo_ver: %c %X(H) desc: %s\n\n", type, version, banner ? banner : "");
}
