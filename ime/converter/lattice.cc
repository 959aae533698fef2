/*
 * Works on a conversion path: a list of Word pointers framed by a "BOS" and an "EOS" word, with a
 * parallel list that gives each word's segment index. Some functions read text by segment, others
 * join numbers by renumbering segments, drop context words, classify the path or copy finer
 * part-of-speech ids onto it. Words can be shared between lattices, so an id is changed on a clone
 * and not in place. GetBasicSegment records where a segment may be split in the global
 * WordSplitMap, and ClearWordSplitMap empties that map while keeping nodes for reuse.
 */
#include "ime/converter/lattice.h"

#include <algorithm>
#include <set>

#include "ime/base/code_converter.h"
#include "ime/base/factory.h"
#include "ime/converter/pos_matcher.h"
#include "ime/converter/segmenter.h"

// Keyed by the surface of a whole segment; the first split stored for a surface stays until the
// map is cleared.
std::map<std::string, WordSplitNode> WordSplitMap;

namespace {

// Entries taken out of WordSplitMap by ClearWordSplitMap, reused for new
// surfaces.
std::vector<std::map<std::string, WordSplitNode>::node_type> g_spare_split_nodes;
// Nodes beyond this number are freed on clearing, so one large request does not hold its memory
// for good.
constexpr size_t kMaxSpareSplitNodes = 64;

// The entry of surface in WordSplitMap, made when absent.
WordSplitNode& SplitEntry(const std::string& surface) {
  // An entry with empty lists means that no split has been stored yet. New and reused entries are
  // both handed out in that state.
  auto it = WordSplitMap.find(surface);
  if (it != WordSplitMap.end()) return it->second;
  if (g_spare_split_nodes.empty()) return WordSplitMap[surface];
  auto node = std::move(g_spare_split_nodes.back());
  g_spare_split_nodes.pop_back();
  // The key of an extracted node may be changed. Renaming it and clearing the lists reuses the map
  // node as well as the storage of its vectors.
  node.key() = surface;
  node.mapped().readingEnds.clear();
  node.mapped().surfaceEnds.clear();
  return WordSplitMap.insert(std::move(node)).position->second;
}

const unsigned short kNumeral = 484;
const unsigned short kNumberConnector = 480;

bool InRange(unsigned short id, unsigned short lo, unsigned short hi) {
  return id >= lo && id <= hi;
}

bool IsNumberId(unsigned short id) { return InRange(id, 482, 484); }

// Pure numeral: lid and rid both 484.
bool IsPureNumeral(const Word* w) { return w->lid == kNumeral && w->rid == kNumeral; }

// Returns null when no Word can be had; callers have to test for it.
Word* NewSentinel(const char* text) {
  Word* w = Word::NewWord();
  if (w != nullptr) {
    w->surface = text;
    w->reading = text;
  }
  return w;
}

}  // namespace

// The ranges leave out 480 to 488, so neither a number id nor the connector 480 counts as a
// suffix, and the tests in the functions below do not overlap.
bool IsSuffixId(unsigned short id) {
  return InRange(id, 1, 143) || InRange(id, 424, 445) || InRange(id, 467, 479) ||
         InRange(id, 489, 543) || InRange(id, 573, 772);
}

void ClearWordSplitMap() {
  while (!WordSplitMap.empty()) {
    // extract unlinks the entry without freeing it; a node that is not pushed to the spares is
    // freed at the end of this block.
    auto node = WordSplitMap.extract(WordSplitMap.begin());
    if (g_spare_split_nodes.size() < kMaxSpareSplitNodes) {
      g_spare_split_nodes.push_back(std::move(node));
    }
  }
}

// Drops the Word pointers without deleting the words, which other lattices may still hold.
void Lattice::Reset() {
  cost = 0.0;
  wordCount = 0;
  words.clear();
  segmentIndexes.clear();
  segmentCount = 0;
  filterFlags = 0;
  rewrittenFlag = 0;
  contextFlag = 0;
}

// Gives the inclusive range between the two sentinels: five words yield 1 to 3. With fewer than
// three words it returns false and leaves first and last unset.
bool Lattice::RealWords(size_t* first, size_t* last) const {
  if (words.size() < 3) {
    return false;
  }
  *first = 1;
  *last = words.size() - 2;
  return true;
}

std::string Lattice::GetWord() const {
  std::string out;
  size_t first = 0;
  size_t last = 0;
  if (RealWords(&first, &last)) {
    for (size_t i = first; i <= last; ++i) out += words[i]->surface;
  }
  return out;
}

std::string Lattice::GetDescription() const {
  size_t first = 0;
  size_t last = 0;
  if (RealWords(&first, &last)) {
    for (size_t i = first; i <= last; ++i) {
      // The first description that is not empty wins; later ones are ignored.
      if (!words[i]->description.empty()) return words[i]->description;
    }
  }
  return std::string();
}

// Sentinels are not skipped, so asking for the segment index of one returns its text too. The loop
// stops at the shorter of the two lists.
std::string Lattice::GetBunsetsuWord(unsigned s) const {
  std::string out;
  for (size_t i = 0; i < words.size() && i < segmentIndexes.size(); ++i) {
    if (segmentIndexes[i] == static_cast<int>(s)) out += words[i]->surface;
  }
  return out;
}

std::string Lattice::GetBunsetsuReading(unsigned s) const {
  std::string out;
  for (size_t i = 0; i < words.size() && i < segmentIndexes.size(); ++i) {
    if (segmentIndexes[i] == static_cast<int>(s)) out += words[i]->reading;
  }
  return out;
}

// Starts from the number of real words and takes one off for each neighbouring pair that the
// segmenter merges: four words with one merging pair give 3. Without a segmenter the plain count
// is returned.
int Lattice::GetMergedBasicNumber() {
  size_t first = 0;
  size_t last = 0;
  if (!RealWords(&first, &last)) {
    return 0;
  }
  int count = static_cast<int>(last - first + 1);
  SegmenterInterface* segmenter = SegmenterFactory::GetSegmenter();
  // i + 2 < size keeps both words of a pair off the sentinels.
  for (size_t i = 1; i + 2 < words.size(); ++i) {
    if (segmenter != nullptr && segmenter->IsBasicWordMerge(words[i]->rid, words[i + 1]->lid)) {
      --count;
    }
  }
  return count;
}

// The result has new sentinels but shares the inner words with this lattice. Its segment indexes
// are 0, 1 and 2 whatever s was, and a segment without words gives just the sentinels. If a
// sentinel cannot be made, the result is empty.
Lattice Lattice::GetBunsetsu(unsigned s) const {
  Lattice out;
  Word* bos = NewSentinel("BOS");
  Word* eos = NewSentinel("EOS");
  if (bos == nullptr || eos == nullptr) {
    return out;
  }
  out.words.push_back(bos);
  out.segmentIndexes.push_back(0);
  for (size_t i = 0; i < words.size() && i < segmentIndexes.size(); ++i) {
    if (segmentIndexes[i] == static_cast<int>(s) && i != 0 && i + 1 != words.size()) {
      out.words.push_back(words[i]);
      out.segmentIndexes.push_back(1);
    }
  }
  out.words.push_back(eos);
  out.segmentIndexes.push_back(2);
  out.wordCount = static_cast<uint32_t>(out.words.size());
  return out;
}

// Replaces each word of several parts by its parts and returns whether it did. segmentIndexes and
// wordCount keep their old values.
bool Lattice::ExpandCombinedWord() {
  if (std::all_of(words.begin(), words.end(), [](const Word* w) { return w->partCount == 1; })) {
    return false;
  }
  bool replaced = false;
  std::vector<Word*> expanded;
  expanded.reserve(words.size());
  for (Word* w : words) {
    if (w->partCount == 1) {
      expanded.push_back(w);
      continue;
    }
    std::vector<Word*> parts;
    w->Expand(parts);
    expanded.insert(expanded.end(), parts.begin(), parts.end());
    replaced = true;
  }
  words.swap(expanded);
  return replaced;
}

// Expects a separator alone in its segment with a new segment behind it. For 3．14 with indexes 1,
// 2, 3, the separator drops by 1 and all later words by 2, so all three end up as 1. The "EOS"
// word keeps its index, which stays above the rest.
void Lattice::MergeAroundSeparator(size_t sep) {
  const size_t eos = words.size() - 1;
  for (size_t i = sep; i < eos && i < segmentIndexes.size(); ++i) {
    segmentIndexes[i] -= i == sep ? 1 : 2;
  }
}

void Lattice::RewriteDecimal() {
  const size_t n = std::min(words.size(), segmentIndexes.size());
  if (n < 3) {
    return;
  }
  const size_t eos = n - 1;
  size_t i = 1;
  while (i < eos) {
    // One matching id is enough to look at the segment; a word with just one of them then fails
    // the purity test, and the rest of the segment is skipped.
    if (words[i]->lid != kNumeral && words[i]->rid != kNumeral) {
      ++i;
      continue;
    }
    // The run reaches to the end of its segment and holds only numerals.
    size_t j = i;
    while (j + 1 < eos && segmentIndexes[j + 1] == segmentIndexes[i]) ++j;
    bool pure = true;
    for (size_t t = i; t <= j; ++t) pure = pure && IsPureNumeral(words[t]);
    if (!pure) {
      i = j + 1;
      continue;
    }
    const size_t sep = j + 1;
    // Nothing but the "EOS" word follows, so there is no separator to find.
    if (sep >= eos) {
      break;
    }
    const std::string& mark = words[sep]->surface;
    // The separator must stand alone in its segment.
    if ((mark != "．" && mark != "。") || segmentIndexes[sep + 1] == segmentIndexes[sep]) {
      i = sep;
      continue;
    }
    size_t k = sep + 1;
    while (k < eos && IsPureNumeral(words[k])) ++k;
    // The numerals after it must fill their segment.
    if (k == sep + 1 || segmentIndexes[k - 1] == segmentIndexes[k]) {
      i = sep;
      continue;
    }
    MergeAroundSeparator(sep);
    // Continues with the numerals just joined, so a chain such as 1．2．3 is merged step by step.
    i = sep + 1;
  }
}

// Joins digit groups around a comma: one to three digits, the mark, then exactly three digits.
// Like the decimal case it moves on to the joined group, so 1，234，567 becomes one segment in two
// steps.
void Lattice::RewriteSuuji() {
  const size_t n = std::min(words.size(), segmentIndexes.size());
  if (n < 3) {
    return;
  }
  const size_t eos = n - 1;
  size_t i = 1;
  // At least three words (the "EOS" word included) follow the run's start.
  while (i + 3 < n) {
    if (!IsPureNumeral(words[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    std::string digits = words[i]->surface;
    while (j + 1 < eos && IsPureNumeral(words[j + 1]) &&
           segmentIndexes[j + 1] == segmentIndexes[i]) {
      digits += words[++j]->surface;
    }
    const size_t sep = j + 1;
    // An equal index means that the segment goes on with something that is no numeral. sep is at
    // most the index of the "EOS" word, so reading it here is within range, and the last test
    // protects the access to sep + 1 below.
    if (segmentIndexes[sep] == segmentIndexes[j] ||
        CodeConverter::GetUTF8StrLength(digits) > 3 || sep >= eos) {
      i = j + 1;
      continue;
    }
    const std::string& mark = words[sep]->surface;
    if ((mark != "、" && mark != "，") || segmentIndexes[sep + 1] == segmentIndexes[sep]) {
      i = sep;
      continue;
    }
    size_t k = sep + 1;
    std::string group;
    while (k < eos && IsPureNumeral(words[k]) &&
           segmentIndexes[k] == segmentIndexes[sep + 1]) {
      group += words[k++]->surface;
    }
    // Lengths are counted in characters, so a full-width digit counts as one. 1，23 and 1，2345 stay
    // apart, as does a group whose segment goes on behind it.
    if (k == sep + 1 || CodeConverter::GetUTF8StrLength(group) != 3 ||
        segmentIndexes[k - 1] == segmentIndexes[k]) {
      i = sep;
      continue;
    }
    MergeAroundSeparator(sep);
    i = sep + 1;
  }
}

// Removes the words with neither surface nor reading and sets contextFlag. A word with both
// history positions set raises the flag as well but is kept.
void VirtualContextNodeFilter(Lattice& lattice) {
  // Most paths hold no context word: nothing to remove.
  bool any_context = false;
  for (const Word* w : lattice.words) {
    if (w->historyReadingPos != -1 && w->historyTextPos != -1) lattice.contextFlag = 1;
    if (w->surface.empty() && w->reading.empty()) any_context = true;
  }
  if (!any_context) {
    lattice.wordCount = static_cast<uint32_t>(lattice.words.size());
    return;
  }
  std::vector<Word*> kept;
  std::vector<int> kept_segments;
  kept.reserve(lattice.words.size());
  // Segment indexes are filtered along with the words when the lists have equal length; otherwise
  // there is no reliable pairing and they are left alone.
  const bool has_segments = lattice.segmentIndexes.size() == lattice.words.size();
  for (size_t i = 0; i < lattice.words.size(); ++i) {
    Word* w = lattice.words[i];
    if (w->historyReadingPos != -1 && w->historyTextPos != -1) {
      lattice.contextFlag = 1;
    }
    if (w->surface.empty() && w->reading.empty()) {
      lattice.contextFlag = 1;
      continue;
    }
    kept.push_back(w);
    if (has_segments) kept_segments.push_back(lattice.segmentIndexes[i]);
  }
  lattice.words.swap(kept);
  if (has_segments) lattice.segmentIndexes.swap(kept_segments);
  lattice.wordCount = static_cast<uint32_t>(lattice.words.size());
}

// Accepts number words, then connectors, then suffixes; the last two may be missing. Right ids of
// 484, 480, 1 pass, while 484, 1, 480 fail because a connector may not follow a suffix.
bool IsFreeNumberFormat(Lattice& lattice) {
  const std::vector<Word*>& words = lattice.words;
  if (words.size() < 3) {
    return false;
  }
  const size_t eos = words.size() - 1;
  size_t i = 1;
  while (i < eos && IsNumberId(words[i]->lid) &&
         (IsNumberId(words[i]->rid) || words[i]->rid == kNumberConnector)) {
    ++i;
  }
  // The path does not begin with a number.
  if (i == 1) {
    return false;
  }
  bool suffix_seen = false;
  for (; i < eos; ++i) {
    const unsigned short rid = words[i]->rid;
    if (rid == kNumberConnector && !suffix_seen) {
      continue;
    }
    if (!IsSuffixId(rid)) {
      return false;
    }
    suffix_seen = true;
  }
  return true;
}

// Folds the properties of the real words into one: the first that is not zero stands, 0x14000
// replaces whatever came before, and 0x15000 replaces 0x1000. A number path then adds 44, any
// other the left id of the first word.
unsigned GetLatticeProp(Lattice& lattice) {
  unsigned prop = 0;
  const std::vector<Word*>& words = lattice.words;
  for (size_t i = 1; i + 1 < words.size(); ++i) {
    const unsigned p = words[i]->termProperty;
    if (prop == 0) {
      prop = p;
    } else if (p == 0x14000) {
      prop = 0x14000;
    } else if (prop == 0x1000 && p == 0x15000) {
      prop = 0x15000;
    }
  }
  if (IsFreeNumberFormat(lattice)) {
    return prop + 44;
  }
  return words.size() > 1 ? prop + words[1]->lid : prop;
}

// Each target word must be spelled by consecutive fine words that include a number. It takes the
// left id of the first and the right id of the last: 3 with left id 484 and 本 with right id 470
// give 3本 the ids 484 and 470. All ids are gathered before the target is touched, so a false
// return changes nothing.
bool RewriteLatticeProp(Lattice& fine, Lattice& target) {
  if (target.words.size() < 2 || fine.words.size() < 2) {
    return false;
  }
  const size_t fine_end = fine.words.size() - 1;
  std::vector<std::pair<unsigned short, unsigned short>> ids;
  size_t f = 1;
  for (size_t t = 1; t + 1 < target.words.size(); ++t) {
    const std::string& surface = target.words[t]->surface;
    std::string text;
    bool number_taken = false;
    bool connector_seen = false;
    bool suffix_seen = false;
    unsigned short first_lid = 0;
    unsigned short last_rid = 0;
    bool first = true;
    while (true) {
      if (f >= fine_end) {
        return false;
      }
      const Word* w = fine.words[f++];
      if (IsNumberId(w->lid) && IsNumberId(w->rid)) {
        // A number after a connector or a suffix breaks the required order.
        if (connector_seen || suffix_seen) return false;
        number_taken = true;
      } else if (w->rid == kNumberConnector) {
        if (suffix_seen) return false;
        connector_seen = true;
      } else if (IsSuffixId(w->rid)) {
        suffix_seen = true;
      } else {
        return false;
      }
      if (first) {
        first_lid = w->lid;
        first = false;
      }
      last_rid = w->rid;
      text += w->surface;
      if (text == surface && number_taken) {
        break;
      }
      // The text gathered so far must be a prefix of the target's surface; the first mismatch ends
      // the attempt.
      if (text.size() > surface.size() || surface.compare(0, text.size(), text) != 0) {
        return false;
      }
    }
    // The "BOS" word has no entry, so target word t finds its ids at t - 1.
    ids.emplace_back(first_lid, last_rid);
  }
  // Set once everything matched, even if all ids turn out to be equal already.
  target.rewrittenFlag |= 1;
  for (size_t t = 1; t + 1 < target.words.size(); ++t) {
    Word* w = target.words[t];
    if (w->lid == ids[t - 1].first && w->rid == ids[t - 1].second) {
      continue;
    }
    // The word may belong to other lattices as well, so the ids go into a copy. If none can be
    // made, the word keeps its old ids and the result is still true.
    Word* clone = w->Clone();
    if (clone == nullptr) {
      continue;
    }
    clone->lid = ids[t - 1].first;
    clone->rid = ids[t - 1].second;
    target.words[t] = clone;
  }
  return true;
}

void GetBasicSegment(Lattice& lattice) {
  const std::vector<Word*>& words = lattice.words;
  const std::vector<int>& segments = lattice.segmentIndexes;
  if (words.size() < 3 || segments.size() < words.size()) {
    return;
  }
  const size_t last = words.size() - 2;
  // Kept for their storage: the converter runs one request at a time.
  static std::string reading;
  static std::string surface;
  static WordSplitNode node;
  reading.clear();
  surface.clear();
  node.readingEnds.clear();
  node.surfaceEnds.clear();
  for (size_t i = 1; i <= last; ++i) {
    const Word* w = words[i];
    reading += w->reading;
    surface += w->surface;
    // For the last real word this reads the index of the "EOS" word, which the size check above
    // makes available.
    const bool ends_segment = segments[i + 1] != segments[i];
    // A split is not recorded behind a word whose right id is unsuitable, nor behind id 573 within
    // a segment. The last real word is recorded regardless.
    const bool record = i == last || !(POSMatcher::IsUnSuitableSuffix(w->rid) ||
                                       (w->rid == 573 && !ends_segment));
    if (record) {
      // Ends are counted in characters from the start of the segment: 東京 read とうきょう followed by に
      // gives reading ends 5, 6 and surface ends 2, 3.
      node.readingEnds.push_back(static_cast<int>(CodeConverter::GetUTF8StrLength(reading)));
      node.surfaceEnds.push_back(static_cast<int>(CodeConverter::GetUTF8StrLength(surface)));
    }
    if (ends_segment) {
      WordSplitNode& entry = SplitEntry(surface);
      if (entry.surfaceEnds.empty()) {
        // Copied rather than moved, so the static node keeps its storage for the next segment.
        entry = node;
      }
      reading.clear();
      surface.clear();
      node.readingEnds.clear();
      node.surfaceEnds.clear();
    }
  }
}

// Compares the whole text, so a longer word that merely contains one of these does not match.
bool FunctionalFilterWhiteList(const std::string& text) {
  static const std::set<std::string> kWords = {
      "下さい", "行く", "行き", "ほう", "方", "来",   "出来る", "出来", "事",   "こと", "物",
      "者",     "わけ", "訳",   "やすい", "易い", "よう", "様",     "など", "等",   "ない", "ほど",
      "程",     "いう", "言う", "ため", "為",   "とき", "時",     "すぎ", "過ぎ"};
  return kWords.count(text) != 0;
}
