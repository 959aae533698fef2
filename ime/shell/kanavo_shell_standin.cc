// Stand-in for the shell until the engine's start-up, queries and learning
// requests are built: every function answers as the engine does when it has
// not started (failure codes, empty lists), so that the library links and the
// JNI layer can be exercised.
#include <cwchar>

#include "ime/shell/kanavo_shell.h"

namespace {

// Stand-in: an empty list carrying the failure code.
kanavoshell::CandidateList* FailedList() {
  kanavoshell::CandidateList* list = new kanavoshell::CandidateList();
  list->ret = -1;
  return list;
}

}  // namespace

// Stand-in.
int KanavoShellInitialize(const char*, const char*, const char*, int, int) { return -1; }
// Stand-in.
int KanavoShellFinalize() { return 0; }
// Stand-in.
int PrefetchData() { return 0; }

// Stand-in.
kanavoshell::CandidateList* GetPredictCandidateList(const char*, int, const char*, int,
                                                    unsigned short) {
  return FailedList();
}
// Stand-in.
kanavoshell::CandidateList* GetPredictCandidateListKanaMode(const char*, int, const char*, int,
                                                            unsigned short) {
  return FailedList();
}
// Stand-in.
kanavoshell::CandidateList* GetConvertedCandidateList(const char*, int, unsigned int) {
  return FailedList();
}
// Stand-in.
kanavoshell::CandidateList* GetConvertedCandidateListKanaMode(const char*, int, unsigned int) {
  return FailedList();
}
// Stand-in.
kanavoshell::CandidateList* GetBunsetsuCandidateList(const char*, int, const char*) {
  return FailedList();
}
// Stand-in.
kanavoshell::CandidateList* GetBunsetsuCandidateListKanaMode(const char*, int, const char*) {
  return FailedList();
}
// Stand-in.
kanavoshell::CandidateList* GetChangeBunsetsuCandidateList(const char*, int, unsigned int) {
  return FailedList();
}
// Stand-in.
kanavoshell::CandidateList* GetChangeBunsetsuCandidateListKanaMode(const char*, int,
                                                                   unsigned int) {
  return FailedList();
}
// Stand-in.
kanavoshell::CandidateList* GetImmediateCandidateList(const char*, int, const char*, int,
                                                      const char*, int, const char*, int,
                                                      unsigned short) {
  return FailedList();
}
// Stand-in.
kanavoshell::CandidateList* GetImmediateCandidateListKanaMode(const char*, int, const char*,
                                                              int, const char*, int,
                                                              const char*, int,
                                                              unsigned short) {
  return FailedList();
}
// Stand-in.
kanavoshell::CandidateList* GetEngCandidateList(const char*, int) { return FailedList(); }

// Stand-in.
int GetHiraLen(const wchar_t* s) { return s == nullptr ? -1 : 1; }
// Stand-in.
int GetLibraryVersion(wchar_t* buffer, size_t size) {
  if (buffer != nullptr && size > 0) std::swprintf(buffer, size, L"%ls", L"r20120816");
  return 0;
}
// Stand-in.
int GetUserDictSize() { return 0; }
// Stand-in.
int UpdateDict() { return 0; }

// Stand-in.
int Learn(candidate_info&, candidate_info&, bool) { return -1; }
// Stand-in.
int LearnUserHistory(candidate_info&, candidate_info&, bool, int&) { return -1; }
// Stand-in.
int DeleteCand(candidate_info*) { return 0; }
// Stand-in.
int ClearUserHistory(const char*) { return -1; }
// Stand-in.
int ImportLearnDictFromSqlite(std::vector<candidate_info>&, std::vector<candidate_info>&,
                              const std::string&) {
  return -1;
}

// Stand-in.
int ImportCustom(const std::vector<CustomTerm>&, const std::string&, bool) { return -1; }
// Stand-in.
int CustomDictAdd(const CustomTerm*, bool) { return -1; }
// Stand-in.
int CustomDictAddArray(std::vector<CustomTerm>&, bool) { return -1; }
// Stand-in.
int CustomDictDelete(const std::vector<CustomTerm>&, bool) { return -1; }
// Stand-in.
int CustomDictChange(const CustomTerm*, const CustomTerm*, bool) { return -1; }
// Stand-in.
int GetAllCustomTerm(std::vector<CustomTerm>&, bool) { return -1; }

// Stand-in.
int SubDictGetDescription(const char* path, unsigned char* id, wchar_t* name, size_t,
                          unsigned int* count, wchar_t* date, size_t) {
  if (path == nullptr || id == nullptr || name == nullptr || count == nullptr ||
      date == nullptr) {
    return -1;
  }
  return -2;
}
