/*
 * Reads correction pairs from a scrambled text file into a multimap keyed by a type digit and the
 * piece, and answers exact lookups from it. Load() and InitForTest() both store through File(),
 * whose key GetCorrector() builds again when it searches. GetInstance(dir) creates one shared
 * instance that lives until FreeInstance().
 */
#include "ime/dict/correct_dict.h"

#include <climits>
#include <cstdio>

#include "ime/base/user_file.h"
#include "ime/base/util.h"

namespace {

CorrectorDictionary* g_corrector_dictionary = nullptr;

}  // namespace

// Pairs with equal values are equivalent here, so std::sort may leave them in either order.
bool CPcompare(const CorrectorPair& a, const CorrectorPair& b) { return a.value < b.value; }

CorrectorDictionary* CorrectorDictionary::GetInstance(const char* dir) {
  if (g_corrector_dictionary == nullptr) {
    g_corrector_dictionary = new CorrectorDictionary();
    if (dir != nullptr) g_corrector_dictionary->Load((std::string(dir) + "/correct.dat").c_str());
  }
  return g_corrector_dictionary;
}

CorrectorDictionary* CorrectorDictionary::GetInstance() { return g_corrector_dictionary; }

void CorrectorDictionary::FreeInstance() {
  delete g_corrector_dictionary;
  g_corrector_dictionary = nullptr;
}

// The digit has a fixed width of one character, so the two groups can never share a key: type 1
// with か becomes "1か", type 3 with さ becomes "2さ". The stored copy has its type changed as well,
// so a lookup returns pairs that carry the type asked for.
void CorrectorDictionary::File(const CorrectorPair& pair) {
  CorrectorPair filed = pair;
  if (filed.type != 1) filed.type = 2;
  // multimap::insert places a pair behind those with an equal key.
  pairs_.insert({(filed.type == 1 ? "1" : "2") + filed.from, filed});
}

void CorrectorDictionary::Load(const char* path) {
  if (path == nullptr) return;
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) {
    std::fprintf(stderr, "Can't open file %s\n", path);
    return;
  }
  char line[kCorrectDictLineBufferSize];
  char from[kCorrectDictLineBufferSize];
  char to[kCorrectDictLineBufferSize];
  unsigned int counter = 0;
  // Any result other than a line read ends the loop; the pairs filed up to then stay.
  while (Util::UserReadLine(line, sizeof(line), counter, f) == kUserLineRead) {
    long long type = 0;
    long long value = 0;
    // A field is never longer than the line, so 1023 bytes always fit.
    if (std::sscanf(line, "%lld%1023s%1023s%lld", &type, from, to, &value) != 4) continue;
    // The numbers are read as long long so that 99999999999 can be recognised and dropped before
    // the casts narrow it.
    if (type < INT_MIN || type > INT_MAX || value < INT_MIN || value > INT_MAX) continue;
    CorrectorPair pair;
    pair.type = static_cast<int>(type);
    pair.from = from;
    pair.to = to;
    pair.value = static_cast<int>(value);
    File(pair);
  }
  std::fclose(f);
}

bool CorrectorDictionary::GetCorrector(int type, const std::string& piece,
                                       std::vector<CorrectorPair>& out) const {
  // File() puts type 3 into group 2, but asking for type 3 finds nothing; without this test it
  // would search group 2.
  if (type != 1 && type != 2) return false;
  auto range = pairs_.equal_range((type == 1 ? "1" : "2") + piece);
  if (range.first == range.second) return false;
  for (auto it = range.first; it != range.second; ++it) out.push_back(it->second);
  return true;
}

void CorrectorDictionary::InitForTest(const CorrectorPair* pairs, unsigned count) {
  // Clearing comes before the null test, so null pairs empty the dictionary.
  pairs_.clear();
  if (pairs == nullptr) return;
  for (unsigned i = 0; i < count; ++i) File(pairs[i]);
}
