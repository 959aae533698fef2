// A recording shell for the JNI tests. Every call is written down as one
// line of text with the arguments it received; GetEngCandidateList("?log")
// answers with those lines as candidates (and forgets them). The queries
// answer with a fixed list built from their input, and the custom-dictionary
// calls keep their terms in memory.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "ime/base/kana_assist.h"
#include "ime/shell/kanavo_shell.h"

namespace {

// Created on first use and never deleted, so no destructor runs at exit while a late call might
// still record a line.
std::vector<std::string>& Log() {
  static std::vector<std::string>* log = new std::vector<std::string>();
  return *log;
}

// The store for one language, kept for the life of the process. The overload below that takes a
// list gives its text instead, so the argument type decides which one a call means.
std::vector<CustomTerm>& Terms(bool japanese) {
  static std::vector<CustomTerm>* jp = new std::vector<CustomTerm>();
  static std::vector<CustomTerm>* en = new std::vector<CustomTerm>();
  return japanese ? *jp : *en;
}

// 'text':bytes, or null.
std::string Q(const char* s) {
  // The number is strlen, so it counts bytes and not characters: "かな" gives 'かな':6. An empty
  // string gives '':0 and stays distinct from null.
  if (s == nullptr) return "null";
  return "'" + std::string(s) + "':" + std::to_string(std::strlen(s));
}

// Puts the length the caller passed after the measured one. "ab" with length 2 gives 'ab':2/2, so
// a length counted in other units stands out.
std::string Q(const char* s, int length) { return Q(s) + "/" + std::to_string(length); }

std::string Flag(bool b) { return b ? "jp" : "en"; }

// Writes each field with its label, so that a value put into the wrong field by the conversion
// changes the line.
std::string Entry(const candidate_info& c) {
  std::string s = "{" + Q(c.reading.c_str()) + " " + Q(c.value.c_str()) +
                  " count=" + std::to_string(c.count) + " ts=" + std::to_string(c.timeStamp) +
                  " prop=" + std::to_string(c.property) + " rid=" + std::to_string(c.rid) +
                  " lid=" + std::to_string(c.lid) + " extra=" + Q(c.extra.c_str()) + " next=[";
  // Pairs are written up to the shorter of the two lists, so lists of unequal length are not read
  // past their end.
  for (size_t i = 0; i < c.nextReadings.size() && i < c.nextValues.size(); ++i) {
    if (i > 0) s += ",";
    s += Q(c.nextReadings[i].c_str()) + "=" + Q(c.nextValues[i].c_str());
  }
  return s + "]}";
}

std::string Term(const CustomTerm& t) {
  return "{" + Q(t.reading.c_str()) + " " + Q(t.word.c_str()) +
         " prop=" + std::to_string(t.termProperty) + " ts=" + std::to_string(t.timeStamp) + "}";
}

// A list of terms: their number, the first and the last.
std::string Terms(const std::vector<CustomTerm>& terms) {
  // An empty list gives just n=0, since front() and back() need an element. With one element the
  // first and the last are the same.
  std::string s = "n=" + std::to_string(terms.size());
  if (!terms.empty()) s += " first=" + Term(terms.front()) + " last=" + Term(terms.back());
  return s;
}

std::string Entries(const std::vector<candidate_info>& entries) {
  std::string s = "n=" + std::to_string(entries.size());
  if (!entries.empty()) s += " first=" + Entry(entries.front()) + " last=" + Entry(entries.back());
  return s;
}

void Record(const std::string& line) { Log().push_back(line); }

// Gives the caller its own new[] copy, with room for the NUL. Null stays null, so a record can
// carry a missing text as well as an empty one.
char* Copy(const char* s) {
  if (s == nullptr) return nullptr;
  char* out = new char[std::strlen(s) + 1];
  std::strcpy(out, s);
  return out;
}

// Copies all three texts, so the arguments may be temporaries, such as c_str() of a local string
// in Answer.
void SetCandidate(kanavoshell::CandidateInfo* c, const char* word, const char* reading,
                  const char* description, uint16_t rid, uint16_t lid, uint32_t property,
                  uint32_t cost) {
  c->word = Copy(word);
  c->reading = Copy(reading);
  c->description = Copy(description);
  c->rid = rid;
  c->lid = lid;
  c->property = property;
  c->cost = cost;
}

// The array carries no length of its own; Answer sets segmentCount to match.
int16_t* Ends(std::initializer_list<int16_t> values) {
  int16_t* out = new int16_t[values.size()];
  std::copy(values.begin(), values.end(), out);
  return out;
}

// The answer to every query: null input gives ret -1; "many:N" gives N
// plain candidates; "?log" gives the recorded lines; anything else gives
// four records of which two show nothing (an empty and a null word).
kanavoshell::CandidateList* Answer(const char* input) {
  // A fresh list for each call, handed to the caller together with the arrays and texts it points
  // to.
  kanavoshell::CandidateList* list = new kanavoshell::CandidateList();
  // Must come before the comparisons below, as strncmp and strcmp may not be given null.
  if (input == nullptr) {
    list->ret = -1;
    return list;
  }
  std::vector<std::string> lines;
  int n = 4;
  if (std::strncmp(input, "many:", 5) == 0) {
    // Text without digits after the prefix gives 0 and so an empty list. N sizes the array below
    // and must not be negative.
    n = std::atoi(input + 5);
  } else if (std::strcmp(input, "?log") == 0) {
    // The swap takes the lines and leaves the log empty in one step, so the next "?log" shows only
    // later calls.
    lines.swap(Log());
    n = static_cast<int>(lines.size());
  }
  list->candidateCount = n;
  list->mainCount = n;
  list->candidates = new kanavoshell::CandidateInfo[n]();
  // The second test catches "?log" with an empty log. Without it the code would go on to fill four
  // records in an array of none.
  if (!lines.empty() || std::strcmp(input, "?log") == 0) {
    for (int i = 0; i < n; ++i) {
      SetCandidate(&list->candidates[i], lines[i].c_str(), "", "", 0, 0, 0, 0);
    }
    return list;
  }
  if (std::strncmp(input, "many:", 5) == 0) {
    for (int i = 0; i < n; ++i) {
      // The index appears in the word, the rid and the cost, so a reader can tell from a record
      // which position it came from. "many:3" gives c0, c1 and c2.
      const std::string word = "c" + std::to_string(i);
      SetCandidate(&list->candidates[i], word.c_str(), "a", "", static_cast<uint16_t>(i), 0, 0,
                   static_cast<uint32_t>(i));
    }
    return list;
  }
  // The rid, the property and the cost all lie above the signed range of their width, so a
  // conversion that treats them as signed gives visibly different numbers. The description mixes
  // three-byte characters with one that needs a surrogate pair in UTF-16.
  SetCandidate(&list->candidates[0], input, "kana", "説明😀", 65535, 2, 0x80800001u,
               4000000000u);
  // The next two records have no word to show, one empty and one null. "end" follows them, so a
  // reader that stops at the first of them loses it.
  SetCandidate(&list->candidates[1], "", "a", "x", 0, 0, 0, 0);
  SetCandidate(&list->candidates[2], nullptr, nullptr, nullptr, 0, 0, 0, 0);
  SetCandidate(&list->candidates[3], "end", nullptr, nullptr, 7, 8, 9, 10);
  // Must equal the number of values in each of the three arrays below. They include a negative
  // number, one too large for a byte and the largest int16_t.
  list->segmentCount = 2;
  list->typedEnds = Ends({3, -2});
  list->kanaEnds = Ends({2, 300});
  list->convertedEnds = Ends({1, 32767});
  return list;
}

}  // namespace

int KanavoShellInitialize(const char* sysDictDir, const char* userDir, const char* subDictPaths,
                          int subDictCount, int subDictRowWidth) {
  std::string rows = "[";
  if (subDictPaths != nullptr) {
    for (int i = 0; i < subDictCount && subDictRowWidth > 0; ++i) {
      const char* row = subDictPaths + static_cast<size_t>(i) * subDictRowWidth;
      if (i > 0) rows += ",";
      // The width bounds the search for the NUL, so a row that fills its width does not run into
      // the next one.
      rows += std::string(row, strnlen(row, static_cast<size_t>(subDictRowWidth)));
    }
  }
  rows += "]";
  // Recorded before any return, so failed calls leave a line too.
  Record("KanavoShellInitialize(" + Q(sysDictDir) + " " + Q(userDir) + " " +
         (subDictPaths == nullptr ? "null" : rows) + " count=" + std::to_string(subDictCount) +
         " width=" + std::to_string(subDictRowWidth) + ")");
  if (sysDictDir == nullptr || userDir == nullptr) return -1;
  // The candidate conversion reads hiragana from the romaji reading.
  if (kanavoassist::KanavoAssistInitialize() != 0) return -1;
  // The directory name "fail" gives -7, which a caller can tell from the -1 of the failures above.
  return std::strcmp(sysDictDir, "fail") == 0 ? -7 : 0;
}

// Leaves the log and the stored terms as they are, so they can still be read after a finalize.
int KanavoShellFinalize() {
  Record("KanavoShellFinalize()");
  return 0;
}

int PrefetchData() {
  Record("PrefetchData()");
  return 0;
}

// Like the other queries, records first and answers second. A "?log" sent here would therefore
// list this very call as well, which GetEngCandidateList avoids.
kanavoshell::CandidateList* GetPredictCandidateList(const char* romaji, int romajiLength,
                                                    const char* precedingText,
                                                    int precedingLength,
                                                    unsigned short contextId) {
  Record("GetPredictCandidateList(" + Q(romaji, romajiLength) + " " +
         Q(precedingText, precedingLength) + " " + std::to_string(contextId) + ")");
  return Answer(romaji);
}

// Differs from the romaji form in the recorded name only, which shows which of the two the caller
// chose.
kanavoshell::CandidateList* GetPredictCandidateListKanaMode(const char* kana, int kanaLength,
                                                            const char* precedingText,
                                                            int precedingLength,
                                                            unsigned short contextId) {
  Record("GetPredictCandidateListKanaMode(" + Q(kana, kanaLength) + " " +
         Q(precedingText, precedingLength) + " " + std::to_string(contextId) + ")");
  return Answer(kana);
}

// The unused argument is still written down, so the value passed for it can be checked.
kanavoshell::CandidateList* GetConvertedCandidateList(const char* romaji, int romajiLength,
                                                      unsigned int unused) {
  Record("GetConvertedCandidateList(" + Q(romaji, romajiLength) + " " +
         std::to_string(unused) + ")");
  return Answer(romaji);
}

kanavoshell::CandidateList* GetConvertedCandidateListKanaMode(const char* kana, int kanaLength,
                                                              unsigned int unused) {
  Record("GetConvertedCandidateListKanaMode(" + Q(kana, kanaLength) + " " +
         std::to_string(unused) + ")");
  return Answer(kana);
}

// given comes without a length, so only its measured bytes are recorded. It does not affect the
// answer.
kanavoshell::CandidateList* GetBunsetsuCandidateList(const char* romaji, int romajiLength,
                                                     const char* given) {
  Record("GetBunsetsuCandidateList(" + Q(romaji, romajiLength) + " " + Q(given) + ")");
  return Answer(romaji);
}

kanavoshell::CandidateList* GetBunsetsuCandidateListKanaMode(const char* kana, int kanaLength,
                                                             const char* given) {
  Record("GetBunsetsuCandidateListKanaMode(" + Q(kana, kanaLength) + " " + Q(given) + ")");
  return Answer(kana);
}

// typedPosition is unsigned: a -1 converted by the caller is recorded as 4294967295 where unsigned
// int has 32 bits.
kanavoshell::CandidateList* GetChangeBunsetsuCandidateList(const char* romaji, int romajiLength,
                                                           unsigned int typedPosition) {
  Record("GetChangeBunsetsuCandidateList(" + Q(romaji, romajiLength) + " " +
         std::to_string(typedPosition) + ")");
  return Answer(romaji);
}

kanavoshell::CandidateList* GetChangeBunsetsuCandidateListKanaMode(const char* kana,
                                                                   int kanaLength,
                                                                   unsigned int typedPosition) {
  Record("GetChangeBunsetsuCandidateListKanaMode(" + Q(kana, kanaLength) + " " +
         std::to_string(typedPosition) + ")");
  return Answer(kana);
}

// Four texts of the same type follow each other, each with its length. Logging them in parameter
// order makes swapped arguments visible.
kanavoshell::CandidateList* GetImmediateCandidateList(
    const char* romaji, int romajiLength, const char* typed, int typedLength,
    const char* previousReading, int previousReadingLength, const char* previousText,
    int previousTextLength, unsigned short previousId) {
  Record("GetImmediateCandidateList(" + Q(romaji, romajiLength) + " " + Q(typed, typedLength) +
         " " + Q(previousReading, previousReadingLength) + " " +
         Q(previousText, previousTextLength) + " " + std::to_string(previousId) + ")");
  return Answer(romaji);
}

kanavoshell::CandidateList* GetImmediateCandidateListKanaMode(
    const char* kana, int kanaLength, const char* typed, int typedLength,
    const char* previousReading, int previousReadingLength, const char* previousText,
    int previousTextLength, unsigned short previousId) {
  Record("GetImmediateCandidateListKanaMode(" + Q(kana, kanaLength) + " " +
         Q(typed, typedLength) + " " + Q(previousReading, previousReadingLength) + " " +
         Q(previousText, previousTextLength) + " " + std::to_string(previousId) + ")");
  return Answer(kana);
}

// Null is tested first because strcmp may not receive it. The "?log" query itself is not recorded,
// so reading the log does not add to it.
kanavoshell::CandidateList* GetEngCandidateList(const char* text, int unused) {
  if (text == nullptr || std::strcmp(text, "?log") != 0) {
    Record("GetEngCandidateList(" + Q(text) + " " + std::to_string(unused) + ")");
  }
  return Answer(text);
}

// A fixed answer that tells only null from not null; the text is not read.
int GetHiraLen(const wchar_t* s) { return s == nullptr ? -1 : 1; }

// size counts wide characters, and "echo" needs five with its NUL. The result is 0 even when
// nothing is written.
int GetLibraryVersion(wchar_t* buffer, size_t size) {
  if (buffer != nullptr && size > 0) std::swprintf(buffer, size, L"%ls", L"echo");
  return 0;
}

int GetUserDictSize() { return 0; }

int UpdateDict() { return 0; }

// The 5 differs from the 6 of DeleteCand, so a result passed back from the wrong call can be
// noticed.
int Learn(candidate_info& previous, candidate_info& current, bool japanese) {
  Record("Learn(" + Entry(previous) + " " + Entry(current) + " " + Flag(japanese) + ")");
  return 5;
}

// Sets count, so the caller does not read an unset value, and leaves no line in the log.
int LearnUserHistory(candidate_info&, candidate_info&, bool, int& count) {
  count = 0;
  return 0;
}

// A null entry is recorded as null and gets the same 6 as any other.
int DeleteCand(candidate_info* entry) {
  Record("DeleteCand(" + (entry == nullptr ? std::string("null") : Entry(*entry)) + ")");
  return 6;
}

// Only the call is recorded; terms added earlier stay in their stores.
int ClearUserHistory(const char* userDir) {
  Record("ClearUserHistory(" + Q(userDir) + ")");
  return userDir == nullptr ? -1 : 0;
}

// Always answers -1, after logging both lists in the order received, so a swap of the two
// languages shows.
int ImportLearnDictFromSqlite(std::vector<candidate_info>& japanese,
                              std::vector<candidate_info>& english, const std::string& userDir) {
  Record("ImportLearnDictFromSqlite(" + Entries(japanese) + " " + Entries(english) + " " +
         Q(userDir.c_str()) + ")");
  return -1;
}

// The terms are stored although the answer is fixed at -1, so a later GetAllCustomTerm lists them.
int ImportCustom(const std::vector<CustomTerm>& terms, const std::string& userDir,
                 bool japanese) {
  Record("ImportCustom(" + Terms(terms) + " " + Q(userDir.c_str()) + " " + Flag(japanese) + ")");
  std::vector<CustomTerm>& store = Terms(japanese);
  store.insert(store.end(), terms.begin(), terms.end());
  return -1;
}

// Appends without looking for duplicates: adding a term twice keeps it twice.
int CustomDictAddArray(std::vector<CustomTerm>& terms, bool japanese) {
  Record("CustomDictAddArray(" + Terms(terms) + " " + Flag(japanese) + ")");
  std::vector<CustomTerm>& store = Terms(japanese);
  store.insert(store.end(), terms.begin(), terms.end());
  return 0;
}

// Stores a copy, so the caller's term need not outlive the call. Null is recorded before it is
// refused.
int CustomDictAdd(const CustomTerm* term, bool japanese) {
  Record("CustomDictAdd(" + (term == nullptr ? std::string("null") : Term(*term)) + " " +
         Flag(japanese) + ")");
  if (term == nullptr) return -1;
  Terms(japanese).push_back(*term);
  return 0;
}

// A term matches by reading and word alone; its property and time stamp may differ. All its
// duplicates go at once, and a term that is not stored is no error.
int CustomDictDelete(const std::vector<CustomTerm>& terms, bool japanese) {
  Record("CustomDictDelete(" + Terms(terms) + " " + Flag(japanese) + ")");
  std::vector<CustomTerm>& store = Terms(japanese);
  for (const CustomTerm& t : terms) {
    store.erase(std::remove_if(store.begin(), store.end(),
                               [&t](const CustomTerm& s) {
                                 return s.reading == t.reading && s.word == t.word;
                               }),
                store.end());
  }
  return 0;
}

// Replaces each match as a whole, property and time stamp included. The result is 0 even when
// nothing matched, and nothing is added then.
int CustomDictChange(const CustomTerm* oldTerm, const CustomTerm* newTerm, bool japanese) {
  Record("CustomDictChange(" + (oldTerm == nullptr ? std::string("null") : Term(*oldTerm)) +
         " " + (newTerm == nullptr ? std::string("null") : Term(*newTerm)) + " " +
         Flag(japanese) + ")");
  if (oldTerm == nullptr || newTerm == nullptr) return -1;
  for (CustomTerm& s : Terms(japanese)) {
    if (s.reading == oldTerm->reading && s.word == oldTerm->word) s = *newTerm;
  }
  return 0;
}

int GetAllCustomTerm(std::vector<CustomTerm>& out, bool japanese) {
  Record("GetAllCustomTerm(" + Flag(japanese) + ")");
  // Sorts a copy, so the store keeps its order of insertion. The result is appended to whatever
  // out already holds.
  std::vector<CustomTerm> sorted = Terms(japanese);
  std::sort(sorted.begin(), sorted.end());
  out.insert(out.end(), sorted.begin(), sorted.end());
  return 0;
}

int SubDictGetDescription(const char*, unsigned char*, wchar_t*, size_t, unsigned int*,
                          wchar_t*, size_t) {
  return -1;
}
