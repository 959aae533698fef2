// Start-up and shut-down groups of the engine: the kana schemes, the
// dictionaries and the converter, plus the reloads of the user's custom
// dictionaries and of the sub-dictionary set.
#ifndef IME_SHELL_KANAVO_KERNEL_H_
#define IME_SHELL_KANAVO_KERNEL_H_

#include <string>
#include <vector>

class Converter;

int InitializeAssist();
int FinalizeAssist();
// 0, or -1 for a null directory or a dictionary that yields no instance.
int InitializeDict(const char* sysDictDir, const char* userDir);
int FinalizeDict();
// 0, or -1 when no converter could be created.
int InitializeKernel();
int FinalizeKernel();

// Reloads (or creates) the Japanese and the English custom dictionary from
// userDir. Returns 0.
int CustomDictReload(const char* userDir);
// Hands the row paths of the block to the sub-dictionary set: -1 for a
// null block or negative sizes, else 0.
int SubDictReload(const char* subDictPaths, int subDictCount, int subDictRowWidth);

namespace kanavoshell {

// The converter singleton while the kernel runs, else null.
extern Converter* converter;

// The paths of a block of count rows of width bytes each; a row without
// its NUL ends at the row's end. False for a null block or negative sizes.
bool SplitSubDictRows(const char* block, int count, int width, std::vector<std::string>* paths);

}  // namespace kanavoshell

#endif  // IME_SHELL_KANAVO_KERNEL_H_
