/*
 * Adds system dictionary words to params->mainList and reworks candidates that are already there.
 * The lookup rewriters share one path: they get the Converter, stop with kRewriterNoInstance if
 * there is none, collect the results in a ConverterWords and hand them one at a time to
 * unique_insert or unique_push_back, whose policy argument settles what happens to a word already
 * listed. SuffixExtensionRewriter looks nothing up and works on listed system dictionary
 * candidates, so it has to run after they are added. FirstBunsetsuRewriter runs the candidate
 * generators again on a request cut down to the first segment.
 */
#include "ime/rewriter/sysdict_rewriter.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ime/base/code_converter.h"
#include "ime/base/kana_assist.h"
#include "ime/base/kanavo_shell_properties.h"
#include "ime/base/util.h"
#include "ime/converter/converter.h"
#include "ime/dict/dictionary_utility.h"
#include "ime/kernel/bunsetsu_candidate.h"
#include "ime/kernel/candidate_insert.h"
#include "ime/rewriter/converter_words.h"
#include "ime/rewriter/rewriter_property.h"

namespace {

// Detail classes that DictExactRewriter leaves to their own rewriters.
bool LeftToOthers(unsigned detailClass) {
  // The whole class value is compared. 0x13000 is not in the table, so DictExactRewriter takes
  // full names too.
  static const unsigned kClasses[] = {0xf000, 0xe000, 0x9000, 0x12000,
                                      0x3000, 0x16000, 0xc000, 0xa000};
  return std::find(std::begin(kClasses), std::end(kClasses), detailClass) != std::end(kClasses);
}

const unsigned kFullNameClass = 0x13000;
const unsigned kKanaEngClass = 0xe000;

// Extended words of the lookup reading: all classes, or one.
ConverterWords LookupExt(Converter* converter, const std::string& reading,
                         std::vector<unsigned>* filter) {
  // A null filter asks for all classes. The lookup fills neither readings nor costs, which is why
  // callers pass the reading, the request's romaji, when they build a candidate.
  ConverterWords out;
  converter->ExtSystemCand(reading.c_str(), &out.surfaces, &out.termProperties, filter,
                           &out.descriptions, &out.subDictWords, &out.recordClasses, &out.rids,
                           &out.lids);
  return out;
}

ConverterWords LookupExtClass(Converter* converter, const std::string& reading,
                              unsigned detailClass) {
  std::vector<unsigned> filter = {detailClass};
  return LookupExt(converter, reading, &filter);
}

// An extended word of one class as a candidate of the request's romaji,
// without ids.
CandidateWord ClassCandidate(const ConverterWords& words, size_t i, const InputParams& input,
                             unsigned property) {
  CandidateWord c = words.Candidate(i, input.romaji, property);
  // A rid of 0 is also outside both ranges that SuffixExtensionRewriter extends.
  c.rid = 0;
  c.lid = 0;
  return c;
}

bool EndsWith(const std::string& s, const char* tail) {
  const size_t n = std::char_traits<char>::length(tail);
  // The length is checked first because the subtraction is unsigned and would wrap for a string
  // shorter than the tail.
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Katakana words of the list by their last index.
std::map<std::string, size_t> KatakanaIndex(const std::vector<CandidateWord>& list) {
  // A snapshot: the indices are stale as soon as the list changes, and the map has to be built
  // again.
  std::map<std::string, size_t> index;
  for (size_t i = 0; i < list.size(); ++i) {
    if (Util::IsKatakanaWord(list[i].word)) index[list[i].word] = i;
  }
  return index;
}

}  // namespace

int SysDictRewriter::Rewriter(InputParams* input, CandidateParams* params,
                              HistoryInfoString& history, bool& oneGramScored) {
  Converter* converter = Converter::GetInstance();
  if (converter == nullptr) return kRewriterNoInstance;
  if (input->lookupReading.empty()) return kRewriterDone;

  ConverterWords words;
  // Both calls write into the same lists, which is fine because the second runs only when the
  // first left them empty.
  auto lookup = [&](const std::string& key, const char* typed) {
    converter->SystemCandPrefix(key.c_str(), typed, &history, &words.readings, &words.surfaces,
                                &words.termProperties, &words.costs, &words.descriptions,
                                nullptr, oneGramScored, kLimit, &words.rids, &words.lids);
  };
  // The typed text goes along with the full key only; it is null when empty, and the retry passes
  // none.
  lookup(input->kana, input->input.empty() ? nullptr : input->input.c_str());
  std::string shortened;
  if (words.size() == 0 && ShortenedRetryKey(input->kana, &shortened)) lookup(shortened, nullptr);
  for (size_t i = 0; i < words.size(); ++i) {
    // The key-corrected flag arrives inside the term property and is copied to the candidate's
    // property next to the source.
    const unsigned corrected = words.termProperties[i] & rewriter_property::kKeyCorrected;
    unique_push_back(params->mainList,
                     words.TakeCandidate(i, words.readings[i],
                                         rewriter_property::kSysDict | corrected),
                     KeepExisting);
  }
  return kRewriterDone;
}

int DictExactRewriter::Rewriter(InputParams* input, CandidateParams* params) {
  Converter* converter = Converter::GetInstance();
  if (converter == nullptr) return kRewriterNoInstance;
  std::vector<CandidateWord>& list = params->mainList;
  // New words go behind what is listed, but no further down than kMaxPosition: with two words
  // listed they start at 2. Both loops share this position, so extended words follow the exact
  // ones.
  unsigned position = std::min<unsigned>(static_cast<unsigned>(list.size()), kMaxPosition);

  ConverterWords exact;
  converter->SystemCandExact(input->lookupReading.c_str(), &exact.surfaces, &exact.termProperties,
                             &exact.costs, &exact.descriptions, &exact.rids, &exact.lids);
  for (size_t i = 0; i < exact.size(); ++i) {
    // The position moves on only when a word was really inserted; counting a refused duplicate
    // would leave a gap in the run.
    if (unique_insert(list, position,
                      exact.TakeCandidate(i, input->romaji, rewriter_property::kDictExact),
                      MoveForwardOnly, TakeNew)) {
      ++position;
    }
  }

  const ConverterWords ext = LookupExt(converter, input->lookupReading, nullptr);
  for (size_t i = 0; i < ext.size(); ++i) {
    if (LeftToOthers(DictionaryUtility::TermDictDetailProp(ext.termProperties[i]))) continue;
    if (unique_insert(list, position,
                      ext.Candidate(i, input->romaji, rewriter_property::kDictExactExtended),
                      MoveForwardOnly, TakeNew)) {
      ++position;
    }
  }
  return kRewriterDone;
}

int FullNameRewriter::Rewriter(InputParams* input, CandidateParams* params) {
  Converter* converter = Converter::GetInstance();
  if (converter == nullptr) return kRewriterNoInstance;
  const ConverterWords names = LookupExtClass(converter, input->lookupReading, kFullNameClass);
  for (size_t i = 0; i < names.size(); ++i) {
    CandidateWord c = ClassCandidate(names, i, *input, rewriter_property::kFullName);
    // Full names are shown without the description that the lookup returned.
    c.description.clear();
    // A name already listed keeps its place, property and description.
    unique_push_back(params->mainList, c, KeepExisting);
  }
  return kRewriterDone;
}

int KanaEngRewriter::RewriterForTovari(InputParams* input, CandidateParams* params) {
  Converter* converter = Converter::GetInstance();
  if (converter == nullptr) return kRewriterNoInstance;
  const ConverterWords spellings =
      LookupExtClass(converter, input->lookupReading, kKanaEngClass);
  std::vector<CandidateWord>& list = params->mainList;
  // Counts words really added, so a spelling already in the list does not use up a place: with
  // APPLE listed, the three are apple, Apple and appl.
  unsigned added = 0;
  for (size_t i = 0; i < spellings.size() && added < kMaxWords; ++i) {
    added += unique_push_back(
                 list, ClassCandidate(spellings, i, *input, rewriter_property::kKanaEng),
                 KeepExisting) != 0;
  }

  std::map<std::string, size_t> katakana = KatakanaIndex(list);
  if (katakana.empty()) return kRewriterDone;
  // Holds words that need no further look: the katakana words from the start, then each alphabet
  // word once it is examined. A moved word met again further down is skipped, so it is not moved
  // twice.
  std::set<std::string> seen;
  for (const auto& entry : katakana) seen.insert(entry.first);

  // The index is signed because moving the word at 0 steps it back to -1 before the loop adds one.
  for (long i = 0; i < static_cast<long>(list.size()); ++i) {
    const CandidateWord& at = list[static_cast<size_t>(i)];
    if (seen.count(at.word) != 0 || !Util::IsAlphabet(at.word)) continue;
    const CandidateWord c = at;  // the list changes below
    seen.insert(c.word);
    std::string hiragana;
    std::string spelled;
    std::vector<uint32_t> counts;
    // A nonzero result means the reading has no katakana spelling, and the word stays where it is.
    if (kanavoassist::ConvRomajiToHiragana(c.reading, hiragana) != 0 ||
        kanavoassist::ConvHiraganaToKatakana(hiragana, spelled, counts, false) != 0) {
      continue;
    }
    auto found = katakana.find(spelled);
    if (found == katakana.end()) continue;
    const long k = static_cast<long>(found->second);
    // Already in the right place, directly behind its katakana word.
    if (i == k + 1) continue;
    // The target counts positions before the word is taken out: with ringo at 0 and リンゴ at 3 it is
    // 4, and ringo ends at 3 behind リンゴ at 2. Several spellings of one katakana word each go
    // directly behind it, so the last one moved comes first.
    unique_insert(list, static_cast<unsigned>(k + 1), c, MoveToPositionAdjusted, TakeNew);
    // The indices between the two places moved by one.
    katakana = KatakanaIndex(list);
    // A word taken from in front of its katakana lets the following ones slide down, so index i
    // now holds one not yet examined. A word from behind slides nothing unexamined into i.
    if (i < k) --i;
  }
  return kRewriterDone;
}

int KanaEngRewriter::Rewriter(InputParams* input, CandidateParams* params) {
  Converter* converter = Converter::GetInstance();
  if (converter == nullptr) return kRewriterNoInstance;
  const ConverterWords spellings =
      LookupExtClass(converter, input->lookupReading, kKanaEngClass);
  if (spellings.size() == 0) return kRewriterDone;

  CandidateWord first = ClassCandidate(spellings, 0, *input, rewriter_property::kKanaEng);
  // The record list may be empty, and an id of -1 marks a word that came from no sub-dictionary;
  // neither gives the candidate a record.
  if (!spellings.subDictWords.empty() && spellings.subDictWords[0].subDictId != -1) {
    first.subDictWords.push_back(spellings.subDictWords[0]);
  }
  std::vector<CandidateWord> words = {first};
  // An immediate request gets the plain spelling only. The full-width form is built from the bare
  // class and gets no description and no sub-dictionary record.
  if (input->mode != kInputModeImmediate) {
    words.emplace_back(input->romaji, Util::WideString(spellings.surfaces[0]),
                       rewriter_property::kKanaEng, kKanaEngClass, "", "", 0, 0);
  }
  unsigned position = kPosition;
  for (const CandidateWord& c : words) {
    // If the spelling is already listed it stays there and the position is not advanced, so the
    // full-width form takes kPosition itself.
    if (unique_insert(params->mainList, position, c, KeepExisting, TakeNew)) ++position;
  }
  return kRewriterDone;
}

// Replaces a system dictionary candidate that ends in a small tsu by its finished forms. A word
// read kaltu has the stem ka and gives katte with て and katta with た added to the word.
int SuffixExtensionRewriter::Rewriter(InputParams* input, CandidateParams* params) {
  std::vector<CandidateWord>& list = params->mainList;
  for (long i = 0; i < static_cast<long>(list.size()); ++i) {
    // A copy, because the insertions below can reallocate the list while the fields are still
    // being read.
    const CandidateWord c = list[static_cast<size_t>(i)];
    // The rid decides the forms: 1 to 408 gives both て and た, 489 to 572 gives た only, and
    // anything else is left alone.
    const bool lowRange = c.rid >= 1 && c.rid <= 408;
    const bool highRange = c.rid >= 489 && c.rid <= 572;
    // Both endings are three letters long, so a longer reading guarantees a stem that is not
    // empty.
    if (c.reading.size() <= 3 ||
        (c.property & rewriter_property::kSourceMask) != rewriter_property::kSysDictSource ||
        !(EndsWith(c.reading, "ltu") || EndsWith(c.reading, "xtu")) ||
        !(lowRange || highRange)) {
      continue;
    }
    const std::string stem = c.reading.substr(0, c.reading.size() - 3);
    auto form = [&](const char* romaji, const char* kana) {
      CandidateWord f(stem + romaji, c.word + kana, rewriter_property::kSuffixExtension,
                      c.termProperty, "", "", 0, 0);
      f.cost = c.cost;
      // The form goes in at i, in front of its source, and i then follows the source: from 5, two
      // insertions leave the source at 7. If the form was already listed nothing shifts and i must
      // stay.
      if (unique_insert(list, static_cast<unsigned>(i), f, ReplaceInPlace, KeepOldProperties)) {
        ++i;
      }
    };
    if (lowRange) form("tte", "て");
    form("tta", "た");
    std::string hiragana;
    kanavoassist::ConvRomajiToHiragana(c.reading, hiragana);
    // The bare form survives only if it is exactly what was asked for, as with かっ for kaltu.
    // Otherwise it is erased, and stepping back lets the loop go on with the word that moved into
    // its place.
    if (hiragana != input->lookupReading) {
      list.erase(list.begin() + i);
      --i;
    }
  }
  return kRewriterDone;
}

int FirstBunsetsuRewriter::Rewriter(InputParams* input, CandidateParams* params) {
  // With a single segment the first one is the whole input, and without both end lists it cannot
  // be cut out.
  if (params->segmentCount < 2 || params->typedEnds.empty() || params->kanaEnds.empty()) {
    return kRewriterDone;
  }
  // Words from n on are taken to belong to the first segment, which holds only while the calls
  // below add at the end.
  const size_t n = params->mainList.size();
  // The request is copied, so the cut below does not reach the caller's input.
  InputParams first = *input;
  first.mode = kInputModeSegment;
  // A negative end becomes 0 before the cast; as an unsigned number it would be huge. The two ends
  // count different texts: わたしは typed as watasiha ends at 8 typed letters but at 4 kana.
  const unsigned typed = static_cast<unsigned>(std::max<int>(0, params->typedEnds[0]));
  const unsigned kana = static_cast<unsigned>(std::max<int>(0, params->kanaEnds[0]));
  first.romaji = CodeConverter::SubString(input->romajiCopy, 0, typed);
  first.romajiCopy = first.romaji;
  first.kana = CodeConverter::SubString(input->conversionReading, 0, kana);
  first.conversionReading = first.kana;
  first.lookupReading = first.kana;
  // Shrinks only, since a resize to a larger size would add zero entries.
  if (first.typedPerKana.size() > kana) first.typedPerKana.resize(kana);

  GetBunsetsuSystemCandidate(&first, params);
  GetBunsetsuExtendCandidate(&first, params);
  // English words are added only in input mode 0, when the segment's kana is plain letters and its
  // romaji is not a URL.
  if (g_kanavo_shell_properties.inputMode == 0 && Util::IsAlphabet(first.kana) &&
      !Util::IsUrl(first.romaji)) {
    GetPureEnglishCandidate(&first, params, 1);
  }
  std::vector<CandidateWord>& list = params->mainList;
  for (size_t i = n; i < list.size(); ++i) list[i].property |= rewriter_property::kFirstBunsetsu;
  // Only the new tail is ranked, so the words listed before keep their order and stay in front.
  // The minimum keeps the start within the list should it have become shorter than n. The other
  // two lists are ranked as a whole.
  RankCandidateList(list.begin() + static_cast<long>(std::min(n, list.size())), list.end());
  RankSingleKanjiCandidateList(params->singleKanjiList);
  RankPersonPlaceCandidateList(params->personPlaceList);
  return kRewriterDone;
}
