/*
 * Gives candidates the short text shown beside them. With enhancedMode off, an existing
 * description is kept; otherwise the word is looked up in the annotation dictionary under its
 * hiragana reading, and a miss falls back to a label for the script guessed from its characters.
 * With enhancedMode on, the dictionary is not asked and the old text is overwritten by a short
 * label or mark. The dictionary is one static pointer shared by all calls, so it must be loaded
 * before annotations can appear; without it only labels are given.
 */
#include "ime/kernel/candidate_format.h"

#include <algorithm>

#include "ime/base/code_converter.h"
#include "ime/base/kana_assist.h"
#include "ime/base/kanavo_shell_properties.h"
#include "ime/dict/translation_dictionary.h"

// Borrowed from TranslationDictionary, which creates and frees the instance; null until
// LoadAnnotationDict and again after FreeAnnotationDict.
TranslationDictionary* CandidateFormat::annotation_dict = nullptr;

namespace {

constexpr uint32_t kKeyCorrectedBit = 0x400000;
// Picks the low half of each of the two upper bytes. 0x08170010 gives 0x08070000 and matches,
// since bit 0x100000 is masked out; 0x08060000 does not match.
constexpr uint32_t kKaomojiMask = 0x0f0f0000;
constexpr uint32_t kKaomojiValue = 0x08070000;

struct Label {
  const char* plain;
  const char* enhanced;
};

// By script class 0-14.
const Label kLabels[] = {
    {"[全]カタカナ", ""},          // KATAKANA
    {"[半]カタカナ", "[半]"},      // HALF_KATAKANA
    {"[全]カタカナ[小]", ""},      // SMALL_KATAKANA
    {"ひらがな[小]", ""},          // SMALL_HIRAGANA
    {"ひらがな", ""},              // HIRAGANA
    {"[全]アルファベット", "[全]"},  // FULL_ALPHABET
    {"[半]アルファベット", ""},      // ALPHABET
    {"[全]数字", "[全]"},          // FULL_NUMBER
    {"[半]数字", "[半]"},          // NUMBER
    {"漢字", ""},                  // KANJI
    {"機種依存文字", ""},          // OTHER_WIDE_CHARSET
    {"", ""},                      // OTHER
    {"", ""},                      // UNKNOWN_SCRIPT
    {"", "[全]"},                  // FULL_PUNCTUATION
    {"", "[半]"},                  // PUNCTUATION
};

bool Enhanced() { return g_kanavo_shell_properties.enhancedMode != 0; }

// The code points of a text one by one, decoded as UTF8ToUCS4List decodes
// them.
class CodePoints {
 public:
  // Keeps pointers into s, so the string must outlive this object and stay unchanged while it is
  // read.
  explicit CodePoints(const std::string& s) : p_(s.data()), end_(s.data() + s.size()) {}
  bool Next(unsigned int* c) {
    if (p_ >= end_) return false;
    unsigned int len = 0;
    *c = CodeConverter::UTF8ToUCS4(p_, end_, &len);
    p_ += len;
    return true;
  }

 private:
  const char* p_;
  const char* end_;
};

// The hiragana of a candidate's reading as the annotations are keyed.
std::string HiraganaReading(const std::string& reading) {
  std::string out;
  // Readings come as kana or as romaji, and each kind has its own converter: ﾄﾞｱ and doa both
  // become どあ.
  if (Util::IsJisExist(reading)) {
    kanavoassist::ConvJisToHiragana(reading, out);
  } else {
    kanavoassist::ConvRomajiToHiragana(reading, out);
  }
  // A final n left over, as in かn, becomes ん. A reading of n alone has length 1 and stays. The
  // letter is a single byte in UTF-8, so pop_back removes exactly that character.
  if (CodeConverter::GetUTF8StrLength(out) >= 2 && out.back() == 'n') {
    out.pop_back();
    out += "ん";
  }
  return out;
}

}  // namespace

int CandidateFormat::LoadAnnotationDict(const char* dir) {
  annotation_dict = TranslationDictionary::GetInstance_AnnotationDict();
  if (annotation_dict == nullptr) return 0;
  if (dir != nullptr) {
    const std::string path = std::string(dir) + "/annotation.bin";
    // The result of Load is not looked at, so a return of 1 says only that an instance exists. A
    // null dir skips the loading and also gives 1.
    annotation_dict->Load(path.c_str());
  }
  return 1;
}

void CandidateFormat::FreeAnnotationDict() {
  TranslationDictionary::FreeInstance_AnnotationDict();
  // GetAnnotation tests this pointer, so it must not go on pointing at the freed instance.
  annotation_dict = nullptr;
}

bool CandidateFormat::IsHiragana(Util::DescriptionScript script) {
  return script == Util::SMALL_HIRAGANA || script == Util::HIRAGANA;
}

bool CandidateFormat::IsKatakana(Util::DescriptionScript script) {
  return script == Util::KATAKANA || script == Util::HALF_KATAKANA ||
         script == Util::SMALL_KATAKANA;
}

bool CandidateFormat::IsNumber(Util::DescriptionScript script) {
  return script == Util::FULL_NUMBER || script == Util::NUMBER;
}

namespace {

// IsNumberPrefixCand over the word's code points; `first` gets the script of
// the first one.
bool NumberPrefix(const std::string& word, Util::DescriptionScript* first_script) {
  CodePoints chars(word);
  unsigned int c = 0;
  if (!chars.Next(&c)) return false;
  // Stored before the digit test, so the caller's value changes even when false is returned; only
  // an empty word leaves it alone.
  const Util::DescriptionScript first = Util::GetWCharScript(c);
  *first_script = first;
  if (!CandidateFormat::IsNumber(first)) return false;
  while (chars.Next(&c)) {
    const Util::DescriptionScript s = Util::GetWCharScript(c);
    // 1２ fails for its second digit width and 1① for the wide character, while 12時 passes because
    // other scripts are not judged.
    if (s == Util::OTHER_WIDE_CHARSET || (CandidateFormat::IsNumber(s) && s != first)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool CandidateFormat::IsNumberPrefixCand(const std::string& word) {
  Util::DescriptionScript first = Util::OTHER;
  return NumberPrefix(word, &first);
}

Util::DescriptionScript CandidateFormat::GuessDescription(const std::string& word) {
  Util::DescriptionScript first = Util::OTHER;
  // Asked first, because the kanji in 12時 would otherwise end the loop below with OTHER instead of
  // NUMBER.
  if (NumberPrefix(word, &first)) return first;
  if (word.empty()) return Util::OTHER;
  const bool enhanced = Enhanced();
  Util::DescriptionScript previous = Util::OTHER;
  int previous_width = -1;  // none yet
  CodePoints chars(word);
  unsigned int c = 0;
  while (chars.Next(&c)) {
    Util::DescriptionScript s = Util::GetWCharScript(c);
    const int width = Util::GetFormat(c);
    if (s == Util::OTHER || s == Util::OTHER_WIDE_CHARSET) return s;
    // SMALL_HIRAGANA is not named here, so a word of small kana such as ぁ keeps its own class.
    if (s == Util::HIRAGANA || s == Util::KANJI) return Util::OTHER;
    if (previous_width >= 0 && s != previous) {
      // Small and normal katakana of one width count as one script: カァ and ァカ both give KATAKANA,
      // while ァィ stays SMALL_KATAKANA. For カｶ the widths differ, which gives OTHER in plain mode;
      // in enhanced mode the loop goes on and the last character decides, giving HALF_KATAKANA.
      if (IsKatakana(s) && IsKatakana(previous) && width == previous_width) {
        if (s == Util::SMALL_KATAKANA) s = Util::KATAKANA;
      } else if (!enhanced) {
        return Util::OTHER;
      }
    }
    previous = s;
    previous_width = width;
  }
  return previous;
}

void CandidateFormat::FillDescription(std::string& out, Util::DescriptionScript script) {
  const int i = static_cast<int>(script);
  // Guards the table index: a value outside the table gives an empty text.
  if (i < 0 || i >= static_cast<int>(sizeof(kLabels) / sizeof(kLabels[0]))) {
    out.clear();
    return;
  }
  out = Enhanced() ? kLabels[i].enhanced : kLabels[i].plain;
}

void CandidateFormat::GetAnnotation(const std::string& word, const std::string& reading,
                                    std::string& out) {
  if (annotation_dict == nullptr) return;
  std::vector<DictionaryItem> items;
  annotation_dict->LookupExact(word, items);
  out.clear();
  if (items.empty()) return;
  // Only the first item counts; a reading that matches a later item finds nothing.
  const DictionaryItem& item = items.front();
  // An item without readings applies to any reading.
  if (!item.readings.empty() &&
      std::find(item.readings.begin(), item.readings.end(), reading) == item.readings.end()) {
    return;
  }
  for (const std::string& text : item.texts) out += text;
}

void CandidateFormat::SetDescription(const std::string& word, const std::string& reading,
                                     std::string& out) {
  // Needed because GetAnnotation leaves out untouched when there is no dictionary; an old text
  // would then pass for an annotation and keep the label away.
  out.clear();
  GetAnnotation(word, reading, out);
  if (out.empty()) FillDescription(out, GuessDescription(word));
}

void CandidateFormat::SetDescription(const std::vector<std::string>* words,
                                     const std::vector<std::string>* readings,
                                     std::vector<std::string>* outs, unsigned count) {
  if (words == nullptr || readings == nullptr || outs == nullptr) return;
  const size_t n = std::min<size_t>(count, words->size());
  // at() throws for the first missing index, after the earlier entries have already been written.
  for (size_t i = 0; i < n; ++i) SetDescription((*words)[i], readings->at(i), outs->at(i));
}

void CandidateFormat::SetDescription(CandidateWord* candidate) {
  if (candidate == nullptr) return;
  if (!Enhanced()) {
    if (!candidate->description.empty()) return;
    GetAnnotation(candidate->word, HiraganaReading(candidate->reading), candidate->description);
    if (candidate->description.empty()) {
      FillDescription(candidate->description, GuessDescription(candidate->word));
    }
    return;
  }
  FillDescription(candidate->description, GuessDescription(candidate->word));
  // The order sets the priority: the correction mark replaces the label, and the kaomoji test
  // comes last, so a corrected kaomoji ends with no text.
  if ((candidate->termProperty & kKeyCorrectedBit) != 0) candidate->description = "[校]";
  if ((candidate->property & kKaomojiMask) == kKaomojiValue) candidate->description.clear();
}

void CandidateFormat::SetDescription(std::vector<CandidateWord>* list, unsigned count) {
  if (list == nullptr) return;
  const size_t n = std::min<size_t>(count, list->size());
  for (size_t i = 0; i < n; ++i) SetDescription(&(*list)[i]);
}
