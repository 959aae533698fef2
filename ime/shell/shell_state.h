// The shell's process-wide state, shared by its request files.
#ifndef IME_SHELL_SHELL_STATE_H_
#define IME_SHELL_SHELL_STATE_H_

#include <string>

#include "ime/base/converter_params.h"

namespace kanavoshell {

// Number format handed to the number candidates before each conversion.
extern unsigned int learnedNumberFormat;
// The committed text before the input; only the immediate request fills it.
extern HistoryInfoString history;
// Romaji of the last whole-input conversion.
extern std::string lastConvertedRomaji;

// The default number format of start-up and of a history reset.
const unsigned int kDefaultNumberFormat = 210;

// True from a successful start-up until shut-down.
bool IsRunning();

}  // namespace kanavoshell

#endif  // IME_SHELL_SHELL_STATE_H_
