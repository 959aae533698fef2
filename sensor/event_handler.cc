/*
 * Installs one handler for most signals from 1 to 21 and decides by signal number whether the
 * process carries on or ends. early_ev_init opens the report descriptor, the probe pipe and the
 * alternate stack, and these globals are what sighandler_generic later relies on. A fatal signal
 * goes through the report, the state dump, channel shutdown and sync before the process exits.
 * SIGUSR1 takes only the dump and sync, then returns to the interrupted code.
 */
#include "sensor/event_handler.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "platform/device_root.h"
#include "sensor/channel_cntl.h"
#include "sensor/hw_cntl.h"
#include "sensor/init.h"
#include "sensor/sensor_provider.h"
#include "sensor/trace.h"
#include "sensor/util_time.h"

#define TRACE_MODULE "event_handler"

int g_fd_fault_report = -1;

namespace {

constexpr int kContextWords = 27;
constexpr int kStackWords = 64;
// The parent sees only the low eight bits of an exit status, so -22 arrives as 234.
constexpr int kFaultExitStatus = -22;

// Pipe through which stack words are read: a word that is not mapped makes
// the write fail instead of faulting.
int g_probe_pipe[2] = {-1, -1};

// The alternate signal stack, kept for the life of the process.
void* g_alt_stack = nullptr;

uintptr_t saved_stack_pointer(const void* context) {
#if defined(__arm__)
  // In the 32-bit ARM Linux context, r0 is word 8, so r13, the stack pointer, is word 21.
  return static_cast<const uint32_t*>(context)[21];
#elif defined(__x86_64__)
  return static_cast<uintptr_t>(static_cast<const ucontext_t*>(context)->uc_mcontext.gregs[REG_RSP]);
#elif defined(__i386__)
  return static_cast<uintptr_t>(static_cast<const ucontext_t*>(context)->uc_mcontext.gregs[REG_ESP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(static_cast<const ucontext_t*>(context)->uc_mcontext.sp);
#else
  (void)context;
  return 0;
#endif
}

// The kernel answers a bad address with an error from write, so probing cannot raise a second
// SIGSEGV inside the handler. Each successful write is drained at once by the read, which keeps
// the pipe empty for the next word.
bool read_word(uintptr_t addr, uint32_t* out) {
  if (g_probe_pipe[0] < 0) return false;
  // Raw system calls: the memory is only copied, never checked by tools.
  long w = syscall(SYS_write, g_probe_pipe[1], reinterpret_cast<const void*>(addr), 4);
  if (w != 4) return false;
  return syscall(SYS_read, g_probe_pipe[0], out, 4) == 4;
}

void write_fault_report(int signo, siginfo_t* info, void* context) {
  int fd = g_fd_fault_report;
  trace_printf(fd, "signo: %d\n", info ? info->si_signo : signo);
  trace_printf(fd, "errno: %d\n", info ? info->si_errno : 0);
  trace_printf(fd, "code: %d\n", info ? info->si_code : 0);
  trace_printf(fd, "addr: %p\n", info ? info->si_addr : nullptr);
  trace_printf(fd, "total count: %d\n", kContextWords);
  trace_printf(fd, "%d %d %d\n", 3, 21, 1);
  trace_printf(fd, "%d %d %d\n", 8, 20, 104);
  if (context != nullptr) {
    const uint32_t* words = static_cast<const uint32_t*>(context);
    for (int i = 0; i < kContextWords; ++i) {
      trace_printf(fd, "%d: %08lx\n", i, static_cast<unsigned long>(words[i]));
    }
    uintptr_t sp = saved_stack_pointer(context);
    for (int i = 0; i < kStackWords; ++i) {
      // The window covers 256 bytes, from sp - 128 up to sp + 124; i = 32 is the word at sp
      // itself.
      uintptr_t addr = sp - 128 + static_cast<uintptr_t>(i) * 4;
      uint32_t word = 0;
      if (read_word(addr, &word)) {
        trace_printf(fd, "%08lx: %08lx\n", static_cast<unsigned long>(addr),
                     static_cast<unsigned long>(word));
      } else {
        trace_printf(fd, "%08lx: ????????\n", static_cast<unsigned long>(addr));
      }
    }
  }
  char now[32];
  util_local_time_str(now, sizeof(now));
  trace_printf(fd, "time: %s\n", now);
}

void dump_state(void) {
  dump_ver();
  sp_dump();
  channel_cntl_dump();
  hw_cntl_dump();
}

}  // namespace

size_t fault_alt_stack_size(void) {
#ifdef KESTU_DEVICE_BUILD
  return 8192;
#else
  // The host's signal frames and the instrumented builds need more room.
  return 64 * 1024;
#endif
}

// Repeated calls return the descriptor already open. O_APPEND keeps earlier reports, because new
// text goes after them.
int fault_report_open(void) {
  if (g_fd_fault_report >= 0) return g_fd_fault_report;
  g_fd_fault_report = open(platform::DevicePath(kFaultReportPath).c_str(),
                           O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, kStorageFileMode);
  return g_fd_fault_report;
}

void early_ev_init(void) {
  if (fault_report_open() < 0) TRACE_E_ERRNO("fault can not be logged");
  if (pipe2(g_probe_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    // With both ends at -1, read_word refuses every probe and the report shows question marks
    // instead of stack words.
    g_probe_pipe[0] = g_probe_pipe[1] = -1;
  }

  size_t stack_size = fault_alt_stack_size();
  // A second call reuses the first block, so the stack already registered is neither leaked nor
  // replaced.
  void* stack = g_alt_stack != nullptr ? g_alt_stack : std::malloc(stack_size);
  g_alt_stack = stack;
  for (int signo = 1; signo <= 21; ++signo) {
    // SIGKILL and SIGSTOP cannot be caught, and sigaction would fail for them; SIGTRAP keeps its
    // existing disposition.
    if (signo == SIGTRAP || signo == SIGKILL || signo == SIGSTOP) continue;
    struct sigaction sa = {};
    sa.sa_sigaction = sighandler_generic;
    // If the allocation failed, handlers are still installed but run on the interrupted stack.
    sa.sa_flags = SA_SIGINFO | (stack != nullptr ? SA_ONSTACK : 0);
    sigemptyset(&sa.sa_mask);
    if (sigaction(signo, &sa, nullptr) != 0) TRACE_E_ERRNO("reg sig for: %d error.", signo);
  }
  stack_t ss = {};
  ss.ss_sp = stack;
  ss.ss_size = stack_size;
  ss.ss_flags = 0;
  if (stack == nullptr || sigaltstack(&ss, nullptr) != 0) TRACE_E_ERRNO("error set alt stk");
}

void sighandler_generic(int signo, siginfo_t* info, void* context) {
  TRACE_I("pid: %d", static_cast<int>(getpid()));
  if (signo == SIGUSR2 || signo == SIGCONT) return;
  if (signo == SIGUSR1) {
    dump_state();
    sync();
    return;
  }
  // The report comes before the dump and channel shutdown, so another fault in those steps does
  // not prevent it.
  if (g_fd_fault_report >= 0) write_fault_report(signo, info, context);
  dump_state();
  channel_disable_all();
  sync();
  // _exit skips atexit handlers and static destructors, which could depend on state the fault has
  // left broken.
  _exit(kFaultExitStatus);
}
