// KeyCorrector: the static twelve-key corrections.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "ime/base/code_converter.h"
#include "ime/converter/key_correction_table.h"
#include "ime/converter/key_corrector.h"

// Maps a base kana to the other forms of its voiced-table row in column order, empty cells left
// out, so a lookup for つ gives っ and づ.
std::map<std::string, std::vector<std::string>> KeyCorrector::fuzzy_map_;
std::map<std::string, std::string> KeyCorrector::correct_map_;
// Each value is a row of the voiced table handed to Initialize and the kana's column in it. The
// row is a pointer, not a copy, so that table must outlive this map.
std::map<std::string, std::pair<const std::string*, unsigned int>> KeyCorrector::voiced_map_;

namespace {

// A table ends at a row whose first cell is empty; the scans stop after this many rows in any
// case.
constexpr int kMaxTableRows = 128;
constexpr size_t kMaxCorrectWords = 30;
constexpr unsigned int kCorrectWindow = 7;  // corrections only in the last 7 kana
constexpr int64_t kMaxCorrectCost = 10000;
// Bound on the visited readings of one search, whatever the cost table.
constexpr unsigned int kMaxCorrectSearchSteps = 100000;

const char kCycleKey[] = "\u3040";  // cycles a kana through its forms
const char kVoicedMark[] = "\u309B";
const char kSemiVoicedMark[] = "\u309C";

// Walks s one UTF-8 character at a time: f(start, length) for each piece
// (a stray byte is a piece of its own, a cut-off character the rest of s).
template <typename F>
void ForEachPiece(const std::string& s, F f) {
  // A length of 0 is raised to 1 so that the walk always advances, and the length is cut to what
  // is left so that f never gets a range past the end.
  size_t p = 0;
  while (p < s.size()) {
    size_t n = static_cast<size_t>(CodeConverter::GetUTF8CharLength(s.c_str() + p));
    if (n == 0) n = 1;
    n = std::min(n, s.size() - p);
    f(p, n);
    p += n;
  }
}

std::vector<std::string> SplitChars(const std::string& s) {
  std::vector<std::string> out;
  ForEachPiece(s, [&s, &out](size_t start, size_t n) { out.push_back(s.substr(start, n)); });
  return out;
}

// Sums are kept in 64 bits and narrowed here on output: two costs of INT_MIN sum to -4294967296
// and come out as INT_MIN instead of wrapping.
int ClampToInt(int64_t v) {
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(v);
}

// Depth-first enumeration of the corrected readings with branch and bound:
// it keeps the kMaxCorrectWords cheapest readings that differ from the key
// and skips a branch that cannot beat the dearest of them. A reading ends
// after as many characters as there are kinds (at most the key's length).
class CorrectReadingSearch {
 public:
  // The key is held by reference and must outlive the search. Positions before start get no
  // options, since the caller's prefix stands for them.
  CorrectReadingSearch(const std::string& key, const std::vector<int>& kinds, unsigned int start,
                       int threshold)
      : key_(key), chars_(SplitChars(key)) {
    const unsigned int count = static_cast<unsigned int>(chars_.size());
    end_ = std::min<unsigned int>(count, static_cast<unsigned int>(kinds.size()));
    // A threshold of 4000 gives a limit of 3000; 20000 would give 15000 and is capped at 10000.
    limit_ = std::min<int64_t>(static_cast<int64_t>(threshold * 0.75), kMaxCorrectCost);
    options_.resize(end_);
    const CorrectorDictionary* dict = CorrectorDictionary::GetInstance();
    for (unsigned int j = start; j < end_ && dict != nullptr; ++j) {
      // The distance is taken from the key's end, not from end_. With nine characters, positions 0
      // and 1 (distances 9 and 8) are skipped and position 2 (distance 7) is the first with
      // options.
      if (count - j > kCorrectWindow) continue;
      dict->GetCorrector(kinds[j], chars_[j], options_[j]);
    }
    // min_rest_[j]: the lowest cost that positions j.. can add.
    min_rest_.assign(end_ + 1, 0);
    for (unsigned int j = end_; j-- > start;) {
      int64_t low = 0;
      // low starts at 0 because leaving the character as typed costs nothing; pairs of 400 and
      // -200 give -200, while 400 alone gives 0.
      for (const CorrectorPair& pair : options_[j]) low = std::min<int64_t>(low, pair.value);
      min_rest_[j] = min_rest_[j + 1] + low;
    }
  }

  // prefix is one buffer shared by the whole recursion: each branch appends to it and cuts it back
  // to mark, so it is unchanged when the call returns.
  void Run(unsigned int i, std::string& prefix, int64_t cost) {
    // Once the bound is passed, all further calls return at once and best_ holds the cheapest
    // readings met so far.
    if (++steps_ > kMaxCorrectSearchSteps) return;
    if (i >= end_) {
      Keep(prefix, cost);
      return;
    }
    // Equality may be cut too, because Keep turns down a reading that only ties with the last one
    // of a full list. The cut relies on min_rest_ never being higher than what the remaining
    // positions can really add.
    if (best_.size() == kMaxCorrectWords && cost + min_rest_[i] >= best_.back().cost) return;
    const size_t mark = prefix.size();
    prefix += chars_[i];
    Run(i + 1, prefix, cost);
    prefix.resize(mark);
    for (const CorrectorPair& pair : options_[i]) {
      const int64_t next = cost + pair.value;
      // The running sum is tested, not the final one, so a later negative cost cannot rescue a
      // branch that has reached the limit. Characters left as typed are not tested.
      if (next >= limit_) continue;
      prefix += pair.to;
      Run(i + 1, prefix, next);
      prefix.resize(mark);
    }
  }

  void AppendTo(std::vector<CorrectorPair>& out) const {
    for (const Reading& r : best_) {
      CorrectorPair pair;
      pair.type = 0;
      pair.to = r.text;
      pair.value = ClampToInt(r.cost);
      out.push_back(pair);
    }
  }

 private:
  struct Reading {
    int64_t cost;
    std::string text;
  };

  void Keep(const std::string& text, int64_t cost) {
    // The key can arise from unchanged characters or from a pair that maps a kana to itself.
    if (text == key_) return;
    if (best_.size() == kMaxCorrectWords && cost >= best_.back().cost) return;
    // upper_bound places a new reading behind those of equal cost, so the list stays ascending and
    // ties keep the order in which they were found.
    auto at = std::upper_bound(best_.begin(), best_.end(), cost,
                               [](int64_t c, const Reading& r) { return c < r.cost; });
    best_.insert(at, Reading{cost, text});
    if (best_.size() > kMaxCorrectWords) best_.pop_back();
  }

  const std::string& key_;
  std::vector<std::string> chars_;
  std::vector<std::vector<CorrectorPair>> options_;
  std::vector<int64_t> min_rest_;
  unsigned int end_ = 0;
  int64_t limit_ = 0;
  unsigned int steps_ = 0;
  std::vector<Reading> best_;  // ascending cost
};

}  // namespace

void RecursiveGetCorrectReading(const std::string& key, const std::vector<int>& kinds,
                                unsigned int i, const std::string& prefix, int cost, int threshold,
                                std::vector<CorrectorPair>& out) {
  // i is the first position still open; prefix and cost describe what was decided before it.
  // Results are appended to out, cheapest first.
  CorrectReadingSearch search(key, kinds, i, threshold);
  std::string text = prefix;
  search.Run(i, text, cost);
  search.AppendTo(out);
}

void KeyCorrector::Initialize(const std::string (*toggle)[10], const std::string (*voiced)[4],
                              const std::string (*fuzzy)[2]) {
  for (int r = 0; voiced != nullptr && r < kMaxTableRows && !voiced[r][0].empty(); ++r) {
    std::vector<std::string> forms;
    for (int c = 1; c < 4; ++c) {
      if (!voiced[r][c].empty()) forms.push_back(voiced[r][c]);
    }
    fuzzy_map_.emplace(voiced[r][0], forms);
  }
  for (int r = 0; fuzzy != nullptr && r < kMaxTableRows && !fuzzy[r][0].empty(); ++r) {
    correct_map_.emplace(fuzzy[r][0], fuzzy[r][1]);
  }
  for (int r = 0; toggle != nullptr && r < kMaxTableRows && !toggle[r][0].empty(); ++r) {
    for (int c = 0; c < 10 && !toggle[r][c].empty(); ++c) {
      // Seeds every key kana with a null row, which also resets entries of an earlier call. The
      // next loop fills in rows for seeded kana alone, so が, which is in the voiced table but on
      // no key, stays out.
      voiced_map_[toggle[r][c]] = {nullptr, 0};
    }
  }
  for (int r = 0; voiced != nullptr && r < kMaxTableRows && !voiced[r][0].empty(); ++r) {
    for (unsigned int c = 0; c < 4; ++c) {
      if (voiced[r][c].empty()) continue;
      auto it = voiced_map_.find(voiced[r][c]);
      if (it != voiced_map_.end()) it->second = {voiced[r], c};
    }
  }
  // Key kana that are still without a row have no voiced forms and are dropped, so
  // ProcessVoicedKey never meets a null row.
  for (auto it = voiced_map_.begin(); it != voiced_map_.end();) {
    it = it->second.first == nullptr ? voiced_map_.erase(it) : std::next(it);
  }
}

// Counts the repeats of the first kana and puts the cell they reach before the untouched rest: かかさ
// has one repeat, so cell 1, き, gives きさ. On false, out is not written.
bool KeyCorrector::ProcessToggle(const std::string& keys, std::string& out) {
  if (keys.empty()) return false;
  const std::vector<std::string> chars = SplitChars(keys);
  const std::string& c = chars[0];
  const std::string* row = nullptr;
  for (int r = 0; r < kKanaToggleRows; ++r) {
    if (!kana_toggle_table[r][0].empty() && kana_toggle_table[r][0] == c) {
      row = kana_toggle_table[r];
      break;
    }
  }
  if (row == nullptr) return false;
  size_t i = 1;
  int n = 0;
  size_t consumed = c.size();
  for (; i < chars.size() && chars[i] == c; ++i) {
    ++n;
    // The column bound is tested before the cell is read. か has five kana, so the sixth press
    // meets the end of the row and returns to か.
    if (n >= kKanaToggleColumns || row[n].empty()) n = 0;
    consumed += chars[i].size();
  }
  out = row[n] + keys.substr(consumed);
  return true;
}

bool KeyCorrector::ProcessVoicedKey(const std::string& keys, std::string& out) {
  if (keys.empty()) return false;
  const std::vector<std::string> chars = SplitChars(keys);
  // A lone character is accepted without a lookup, even one that is no kana.
  if (chars.size() == 1) {
    out = chars[0];
    return true;
  }
  auto it = voiced_map_.find(chars[0]);
  if (it == voiced_map_.end()) return false;
  const std::string* row = it->second.first;
  unsigned int column = it->second.second;
  for (size_t i = 1; i < chars.size(); ++i) {
    if (chars[i] == kCycleKey) {
      // Column 0 holds the base kana, so the cycle always ends.
      do {
        // は has nothing in column 1, so its first cycle press goes from 0 straight to column 2, ば;
        // the next ones give ぱ and は again.
        column = (column + 1) % 4;
      } while (row[column].empty());
    } else if (chars[i] == kVoicedMark) {
      if (!row[2].empty()) column = 2;
    } else if (chars[i] == kSemiVoicedMark) {
      // Without a semi-voiced form the mark falls back to the voiced one (か gives が); with
      // neither, the column stays.
      if (!row[2].empty()) column = 2;
      if (!row[3].empty()) column = 3;
    } else {
      return false;
    }
  }
  out = row[column];
  return true;
}

bool KeyCorrector::GetFuzzyWords(const std::string& key, InputMode mode,
                                 std::vector<std::string>& out) {
  if (mode != KANA || key.empty()) return false;
  size_t last = 0;  // where the last character starts
  // The callback overwrites last for each piece, so the start of the final one remains.
  ForEachPiece(key, [&last](size_t start, size_t) { last = start; });
  auto it = fuzzy_map_.find(key.substr(last));
  if (it == fuzzy_map_.end()) return false;
  out.reserve(out.size() + it->second.size());
  for (const std::string& form : it->second) {
    std::string word;
    word.reserve(last + form.size());
    word.append(key, 0, last).append(form);
    out.push_back(std::move(word));
  }
  return true;
}

bool KeyCorrector::GetFuzzyWordByKey(std::string key, std::vector<std::string>& out) {
  auto it = fuzzy_map_.find(key);
  if (it == fuzzy_map_.end()) return false;
  out = it->second;
  return true;
}

bool KeyCorrector::GetCorrectWordByKey(std::string key, std::string& out) {
  auto it = correct_map_.find(key);
  if (it == correct_map_.end()) return false;
  out = it->second;
  return true;
}

// Appends to words and costs in step. For kana input the result tells whether words holds anything
// at the end, including what the caller had put there.
bool KeyCorrector::GetCorrectWords(const std::string& key, const std::string& keystrokes,
                                   InputMode mode, int threshold,
                                   std::vector<std::string>& words, std::vector<int>& costs) {
  if (mode != KANA) return false;
  size_t count = 0;
  ForEachPiece(key, [&count](size_t, size_t) { ++count; });
  // One kind per character of the key; characters without a piece keep
  // kind 0 (no corrections), pieces beyond the key are ignored.
  std::vector<int> kinds(count, 0);
  size_t start = 0;
  for (size_t i = 0; i < count && start <= keystrokes.size(); ++i) {
    size_t tab = keystrokes.find('\t', start);
    if (tab == std::string::npos) tab = keystrokes.size();
    const std::string piece = keystrokes.substr(start, tab - start);
    // An empty piece ends the reading of keystrokes, so all later characters keep kind 0.
    if (piece.empty()) break;
    start = tab + 1;
    std::string toggled;
    const bool is_toggle = ProcessToggle(piece, toggled);
    std::string decoded;
    // The decoded text is not used, just whether decoding works: kind 1 for a toggled piece, 2 for
    // one that the voiced key alone accepts.
    if (ProcessVoicedKey(is_toggle ? toggled : piece, decoded)) kinds[i] = is_toggle ? 1 : 2;
  }
  // Only characters of a known kind within the window have corrections;
  // without one the search finds nothing but the key itself.
  bool correctable = false;
  for (size_t j = 0; j < count; ++j) {
    if (count - j <= kCorrectWindow && kinds[j] != 0) correctable = true;
  }
  if (!correctable) return !words.empty();
  std::vector<CorrectorPair> pairs;
  RecursiveGetCorrectReading(key, kinds, 0, std::string(), 0, threshold, pairs);
  std::stable_sort(pairs.begin(), pairs.end(), CPcompare);
  for (const CorrectorPair& pair : pairs) {
    // The cap counts words that were there before: with 29 present, one correction is added.
    if (words.size() >= kMaxCorrectWords) break;
    if (pair.to == key) continue;
    words.push_back(pair.to);
    costs.push_back(pair.value);
  }
  return !words.empty();
}
