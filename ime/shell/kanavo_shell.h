// The engine's exported interface: start-up and shut-down, the candidate
// queries, learning and the user-dictionary requests. Every function has C
// linkage and runs on the caller's thread; the caller serializes the calls.
// Results: 0 success, -1 bad argument or missing instance; the queries
// return a new list (result in its ret field) that the caller frees with
// FreeCandidateList.
#ifndef IME_SHELL_KANAVO_SHELL_H_
#define IME_SHELL_KANAVO_SHELL_H_

#include <cstddef>
#include <string>
#include <vector>

#include "ime/base/candidate_info.h"
#include "ime/base/export.h"
#include "ime/kernel/candidate_list.h"

extern "C" {

// Life cycle. subDictPaths is a block of subDictCount rows of
// subDictRowWidth bytes, each row a NUL-terminated path. Start-up creates a
// missing userDir (0700) and locks it until shut-down; when another process
// holds it, the engine runs without writing user files.
KESTU_EXPORT int KanavoShellInitialize(const char* sysDictDir, const char* userDir,
                                       const char* subDictPaths, int subDictCount,
                                       int subDictRowWidth);
KESTU_EXPORT int KanavoShellFinalize();
KESTU_EXPORT int PrefetchData();

// Queries. The plain forms take romaji, the KanaMode forms kana; strings are
// UTF-8 and taken up to their NUL (the lengths are not used).
KESTU_EXPORT kanavoshell::CandidateList* GetPredictCandidateList(
    const char* romaji, int romajiLength, const char* precedingText, int precedingLength,
    unsigned short contextId);
KESTU_EXPORT kanavoshell::CandidateList* GetPredictCandidateListKanaMode(
    const char* kana, int kanaLength, const char* precedingText, int precedingLength,
    unsigned short contextId);
KESTU_EXPORT kanavoshell::CandidateList* GetConvertedCandidateList(const char* romaji,
                                                                   int romajiLength,
                                                                   unsigned int unused);
KESTU_EXPORT kanavoshell::CandidateList* GetConvertedCandidateListKanaMode(const char* kana,
                                                                           int kanaLength,
                                                                           unsigned int unused);
KESTU_EXPORT kanavoshell::CandidateList* GetBunsetsuCandidateList(const char* romaji,
                                                                  int romajiLength,
                                                                  const char* given);
KESTU_EXPORT kanavoshell::CandidateList* GetBunsetsuCandidateListKanaMode(const char* kana,
                                                                          int kanaLength,
                                                                          const char* given);
KESTU_EXPORT kanavoshell::CandidateList* GetChangeBunsetsuCandidateList(
    const char* romaji, int romajiLength, unsigned int typedPosition);
KESTU_EXPORT kanavoshell::CandidateList* GetChangeBunsetsuCandidateListKanaMode(
    const char* kana, int kanaLength, unsigned int typedPosition);
KESTU_EXPORT kanavoshell::CandidateList* GetImmediateCandidateList(
    const char* romaji, int romajiLength, const char* typed, int typedLength,
    const char* previousReading, int previousReadingLength, const char* previousText,
    int previousTextLength, unsigned short previousId);
KESTU_EXPORT kanavoshell::CandidateList* GetImmediateCandidateListKanaMode(
    const char* kana, int kanaLength, const char* typed, int typedLength,
    const char* previousReading, int previousReadingLength, const char* previousText,
    int previousTextLength, unsigned short previousId);
KESTU_EXPORT kanavoshell::CandidateList* GetEngCandidateList(const char* text, int unused);

// 2 for a kana followed by a small kana that forms one syllable, 1 for
// anything else, -1 for null.
KESTU_EXPORT int GetHiraLen(const wchar_t* s);
// Writes the version into buffer (at most size wide characters); 0.
KESTU_EXPORT int GetLibraryVersion(wchar_t* buffer, size_t size);
KESTU_EXPORT int GetUserDictSize();
KESTU_EXPORT int UpdateDict();

// Learning. japanese selects the Japanese (true) or English (false)
// instance of the learned or custom dictionary. A request that returns 0 is
// on disk; one whose change could not be stored (or a text the learn log
// could not give back) returns -1 and changes nothing.
KESTU_EXPORT int Learn(candidate_info& previous, candidate_info& current, bool japanese);
KESTU_EXPORT int LearnUserHistory(candidate_info& previous, candidate_info& current,
                                  bool japanese, int& count);
KESTU_EXPORT int DeleteCand(candidate_info* entry);
KESTU_EXPORT int ClearUserHistory(const char* userDir);
KESTU_EXPORT int ImportLearnDictFromSqlite(std::vector<candidate_info>& japanese,
                                           std::vector<candidate_info>& english,
                                           const std::string& userDir);

// Custom dictionaries.
KESTU_EXPORT int ImportCustom(const std::vector<CustomTerm>& terms, const std::string& userDir,
                              bool japanese);
KESTU_EXPORT int CustomDictAdd(const CustomTerm* term, bool japanese);
// Stamps every term with the current time before adding it.
KESTU_EXPORT int CustomDictAddArray(std::vector<CustomTerm>& terms, bool japanese);
KESTU_EXPORT int CustomDictDelete(const std::vector<CustomTerm>& terms, bool japanese);
KESTU_EXPORT int CustomDictChange(const CustomTerm* oldTerm, const CustomTerm* newTerm,
                                  bool japanese);
// Appends the terms, sorted, to out.
KESTU_EXPORT int GetAllCustomTerm(std::vector<CustomTerm>& out, bool japanese);

// Reads the header of a sub-dictionary file: 0, -1 null argument, -2 file
// not readable, -3 wrong magic (the defaults are then filled in).
KESTU_EXPORT int SubDictGetDescription(const char* path, unsigned char* id, wchar_t* name,
                                       size_t nameSize, unsigned int* count, wchar_t* date,
                                       size_t dateSize);

}  // extern "C"

#endif  // IME_SHELL_KANAVO_SHELL_H_
