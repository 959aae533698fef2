// Engine life cycle and the small exported helpers.
#include "ime/shell/kanavo_shell.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "ime/base/code_converter.h"
#include "ime/base/kanavo_shell_properties.h"
#include "ime/base/singleton_finalizer.h"
#include "ime/base/user_file.h"
#include "ime/converter/converter.h"
#include "ime/dict/composite_dictionary.h"
#include "ime/dict/english_dict.h"
#include "ime/dict/manual_dict.h"
#include "ime/dict/predict_dictionary.h"
#include "ime/dict/sub_dictionarys.h"
#include "ime/dict/system_dictionary.h"
#include "ime/shell/kanavo_kernel.h"
#include "ime/shell/shell_state.h"

namespace kanavoshell {

namespace {
// Set as the last step of start-up, so IsRunning stays false during a start-up and after one that
// failed.
unsigned char initialized = 0;

// The lock on the user directory, held from start-up to shut-down.
int userDirLock = -1;
std::string lockedUserDir;

// Also called with no lock held, when userDirLock is -1. Read-only mode is switched off too, so
// that a refusal for one directory does not carry over to the next.
void CloseUserDirectory() {
  UnlockUserDir(userDirLock);
  userDirLock = -1;
  lockedUserDir.clear();
  SetUserFilesReadOnly(false);
}

// Creates the user directory when it does not exist and takes its lock;
// without the lock the engine runs without writing user files. -1 when the
// directory cannot be had.
int OpenUserDirectory(const char* userDir) {
  // A null directory is refused by the dictionary step.
  if (userDir == nullptr) return 0;
  const std::string dir(userDir);
  // A start-up that failed in a later step leaves the lock held. Trying again with the same
  // directory keeps it, instead of releasing it and giving another process the chance to take it.
  if (userDirLock >= 0 && dir == lockedUserDir) return 0;
  CloseUserDirectory();
  if (!EnsureUserDir(dir)) {
    std::fprintf(stderr, "Can't use user directory %s: %s\n", userDir, std::strerror(errno));
    return -1;
  }
  int fd = -1;
  switch (LockUserDir(dir, &fd)) {
    case kUserDirLocked:
      // The descriptor is kept from here on, and CloseUserDirectory hands it back.
      userDirLock = fd;
      lockedUserDir = dir;
      break;
    case kUserDirInUse:
      std::fprintf(stderr,
                   "User directory %s is in use by another process: learning and dictionary "
                   "edits are off\n",
                   userDir);
      SetUserFilesReadOnly(true);
      break;
    case kUserDirLockFailed:
      std::fprintf(stderr,
                   "Can't lock user directory %s (%s): learning and dictionary edits are off\n",
                   userDir, std::strerror(errno));
      SetUserFilesReadOnly(true);
      break;
  }
  return 0;
}

}  // namespace

unsigned int learnedNumberFormat = kDefaultNumberFormat;
HistoryInfoString history;
std::string lastConvertedRomaji;

bool IsRunning() { return initialized != 0; }

}  // namespace kanavoshell

using kanavoshell::initialized;

int KanavoShellInitialize(const char* sysDictDir, const char* userDir, const char* subDictPaths,
                          int subDictCount, int subDictRowWidth) {
  // While the engine runs, a second call succeeds without looking at its arguments, even if they
  // name other directories.
  if (initialized) return 0;
  int r = SetKanavoShellProperties(1, 1, 1, 1, 1, 1, 1, 2, 0, 0, 0, 1);
  if (r != 0) return r;
  r = InitializeAssist();
  if (r != 0) return r;
  // Comes before the dictionaries, so that whether user files may be written is settled before
  // those files are opened.
  if (kanavoshell::OpenUserDirectory(userDir) != 0) return -1;
  if (InitializeDict(sysDictDir, userDir) != 0) return -1;
  if (InitializeKernel() != 0) return -1;
  kanavoshell::learnedNumberFormat = kanavoshell::kDefaultNumberFormat;
  CustomDictReload(userDir);
  // The result is dropped: a null block makes SubDictReload return -1, yet start-up succeeds
  // without sub-dictionaries.
  SubDictReload(subDictPaths, subDictCount, subDictRowWidth);
  if (kanavoshell::converter != nullptr) kanavoshell::converter->PrefetchData();
  initialized = 1;
  return 0;
}

// Does not ask whether the engine runs, so it can also clear up after a start-up that returned an
// error. The directory lock goes after the dictionaries, so that another process cannot take the
// directory while they still exist.
int KanavoShellFinalize() {
  SingletonFinalizer::Finalize();
  FinalizeKernel();
  FinalizeDict();
  kanavoshell::CloseUserDirectory();
  FinalizeAssist();
  kanavoshell::history = HistoryInfoString();
  kanavoshell::lastConvertedRomaji.clear();
  // Cleared so that requests after shut-down fail and start-up can run again.
  initialized = 0;
  return 0;
}

// Each instance is skipped when it is null, so 0 does not mean that anything was prefetched.
int PrefetchData() {
  if (kanavoshell::converter != nullptr) kanavoshell::converter->PrefetchData();
  if (const SubDictionarys* set = SubDictionarys::GetInstance()) set->PrefetchData();
  if (const SystemDictionary* main = SystemDictionary::GetInstance()) main->PrefetchData();
  if (const SystemDictionary* kernel = SystemDictionary::GetKernelInstance()) {
    kernel->PrefetchData();
  }
  if (const PredictDictionary* predict = PredictDictionary::GetInstance()) predict->PrefetchData();
  if (const EnglishDict* english = EnglishDict::GetInstance()) english->PrefetchData();
  if (const ManualDict* manual = ManualDict::GetInstance()) manual->PrefetchData();
  return 0;
}

namespace {

// First kana of the two-kana syllables and the small kana that may follow.
struct SyllableRow {
  const wchar_t* firsts;
  const wchar_t* seconds;
};

// A pair counts when both kana stand in the same row: き with ゃ does, う with ゃ does not.
const SyllableRow kSyllables[] = {
    {L"うつ", L"ぁぃぇぉ"},
    {L"きぎしじちぢてでにひびぴみり", L"ゃぃゅぇょ"},
    {L"ぐすとど", L"ぁぃぅぇぉ"},
    {L"くふ", L"ぁぃぅぇぉゃゅょ"},
};

}  // namespace

int GetHiraLen(const wchar_t* s) {
  if (s == nullptr) return -1;
  // Lets through strings of exactly two characters, testing in order so that nothing after the
  // terminator is read. It also keeps NUL from std::wcschr, which would find it at the end of
  // either list.
  if (s[0] == L'\0' || s[1] == L'\0' || s[2] != L'\0') return 1;
  for (const SyllableRow& row : kSyllables) {
    // きゃ matches the second row and gives 2; かゃ gives 1 because か is in no row.
    if (std::wcschr(row.firsts, s[0]) != nullptr && std::wcschr(row.seconds, s[1]) != nullptr) {
      return 2;
    }
  }
  return 1;
}

int GetLibraryVersion(wchar_t* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return 0;
  const wchar_t kVersion[] = L"r20120816";
  size_t i = 0;
  // One place is held back for the terminator: size 4 yields "r20", and the full text needs 10.
  for (; i + 1 < size && kVersion[i] != L'\0'; ++i) buffer[i] = kVersion[i];
  buffer[i] = L'\0';
  return 0;
}

int GetUserDictSize() { return 0; }

int UpdateDict() { return 0; }
