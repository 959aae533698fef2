// Signal handling: the fault report on a fatal signal, the state dump on
// SIGUSR1.
#ifndef SENSOR_EVENT_HANDLER_H_
#define SENSOR_EVENT_HANDLER_H_

#include <signal.h>
#include <stddef.h>

// Descriptor of the fault report, -1 when there is none.
extern int g_fd_fault_report;

// Opens /data/misc/sensor/tilmon.err for appending (when not open yet).
int fault_report_open(void);
void early_ev_init(void);
void sighandler_generic(int signo, siginfo_t* info, void* context);

// Size of the alternate signal stack.
size_t fault_alt_stack_size(void);

#endif  // SENSOR_EVENT_HANDLER_H_
