// What every rewriter shares: its return codes, the property words that the
// rewriters write into the candidates they add, and the shortened-key retry
// of the kana-form lookups.
//
// Property word: type bits 0-7, source bits 16-19, further source bits
// 20-21, bit 22 kept through merges (key correction), category bits 24-27.
#ifndef IME_REWRITER_REWRITER_PROPERTY_H_
#define IME_REWRITER_REWRITER_PROPERTY_H_

#include <string>

// Results of the rewriter operations.
const int kRewriterDone = 0;
const int kRewriterNoInstance = -1;
const int kRewriterUnsupportedMode = -5;

// Where the term property of an added candidate comes from.
enum class TermPropertyFrom {
  kDictionary,  // the dictionary's term property
  kZero,
  kKanaForm,    // 0xc000
  kSource,      // copied from the candidate it was derived from
};

struct RewriterPropertyRow {
  const char* writer;
  unsigned property;
  TermPropertyFrom termProperty;
};

namespace rewriter_property {

const unsigned kKaomoji = 0x8070001;         // KaomojiRewriter, InputedPredictionKaomojiRewriter
const unsigned kKigou = 0x9070001;           // KigouRewriter, CommonKigouRewriter
const unsigned kLogWord = 0x5070002;
const unsigned kStation = 0xb070002;
const unsigned kNumberExtension = 0x7070002;
const unsigned kStrategyInputedPrediction = 0x70001;
const unsigned kKanaEng = 0xa070001;
const unsigned kEnglish = 0x6070001;
const unsigned kSuffixExtension = 0x4100001;
const unsigned kSysDict = 0x110002;          // plus kKeyCorrected for corrected words
const unsigned kDictExact = 0x10001;
const unsigned kDictExactExtended = 0x70001;
const unsigned kFullName = 0x70002;
const unsigned kTovariAlphabet = 0x70002;
const unsigned kTovariNumber = 0x70002;
const unsigned kSubDict = 0x140002;
const unsigned kMirage = 0x700fe;
const unsigned kManual = 0x80001;
const unsigned kAbbreviation = 4;
const unsigned kMailAddress = 2;
const unsigned kEnglishMode = 0x50003;
// Bits added to the property of existing values.
const unsigned kFirstBunsetsu = 0x200000;    // FirstBunsetsuRewriter, on what it adds
const unsigned kKeyCorrected = 0x400000;     // bit 22 of a key-corrected word

// Source and further source of a SysDictRewriter candidate.
const unsigned kSourceMask = 0x3f0000;
const unsigned kSysDictSource = 0x110000;

// The rows above as one table, in the order of the constants.
extern const RewriterPropertyRow kTable[];
extern const unsigned kTableSize;

}  // namespace rewriter_property

// The shortened key of the retry: kana without every Latin letter after its
// first code point. True when one to three letters were removed (and so
// something remains); *shortened is then the key to look up again.
bool ShortenedRetryKey(const std::string& kana, std::string* shortened);

#endif  // IME_REWRITER_REWRITER_PROPERTY_H_
