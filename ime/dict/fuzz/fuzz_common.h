// Shared pieces of the dictionary fuzz targets: the scratch file the bytes
// are written to, the reseal mode, and the region walkers of that mode.
//
// With KESTU_FUZZ_RESEAL=1 in the environment, a target repairs what a
// mutation broke before the engine sees the bytes: every trie region that
// carries its keys is rebuilt from its (mutated) keys, every other sealed
// region gets its seal recomputed. Mutations then reach the tries and the
// tables behind them instead of stopping at a seal.
#ifndef IME_DICT_FUZZ_FUZZ_COMMON_H_
#define IME_DICT_FUZZ_FUZZ_COMMON_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzing {

// The path of this process's scratch file (in $TMPDIR, else /tmp); the
// kana schemes are set up on the first call.
const std::string& ScratchPath();
// Writes bytes to the scratch file.
bool WriteScratch(const std::string& bytes);

// True when KESTU_FUZZ_RESEAL=1.
bool ResealMode();

// The trie region whose u32 size sits at *at: rebuilt from its keys when
// it carries them, else resealed; *at moves past it. False when the bytes
// end first.
bool RepairTrieRegion(std::string* file, size_t* at);
// The sealed region of any kind whose u32 size sits at *at: resealed.
bool ResealRegion(std::string* file, size_t* at);

// Loads the scratch file through a sub-dictionary set, as the shell does,
// and runs every lookup of the set on it.
void ProbeSubDictionaries();

// Little-endian u32 at p of file, or false when it does not fit.
bool U32At(const std::string& file, size_t p, uint32_t* v);

}  // namespace fuzzing

#endif  // IME_DICT_FUZZ_FUZZ_COMMON_H_
