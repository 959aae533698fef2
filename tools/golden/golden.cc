// golden: records the engine's answers to a fixed script of requests, or
// checks them against a record made earlier. It uses only the library's
// exported interface, so one source builds against any version of the
// engine, and the record made with one version checks the next.
//
//   golden record SYSDICT_DIR OUT [SUBDICT_FILE...]
//   golden check SYSDICT_DIR RECORD [SUBDICT_FILE...]
//
// The script runs every query kind (whole-input conversion, segment,
// changed segment, immediate, prediction, English), in romaji and kana
// forms, under three property sets, then learns a few words and asks again.
// Each answer is written whole: return code, segment ends, counts and every
// candidate with its reading, description, ids, property and cost.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ime/base/kanavo_shell_properties.h"
#include "ime/shell/kanavo_shell.h"

namespace {

using kanavoshell::CandidateList;

const char kUsage[] =
    "usage: golden record SYSDICT_DIR OUT [SUBDICT_FILE...]\n"
    "       golden check SYSDICT_DIR RECORD [SUBDICT_FILE...]\n"
    "record writes the engine's answers to the request script into OUT; check\n"
    "runs the script again and compares, printing the first differences; its\n"
    "exit status is 0 when every answer is the same.\n";

// Kana with the romaji that types them; two-kana rows first, so that the
// longest match wins when kana are turned into romaji.
const char* const kKana[][2] = {
    {"きゃ", "kya"}, {"きゅ", "kyu"}, {"きょ", "kyo"}, {"しゃ", "sha"}, {"しゅ", "shu"},
    {"しょ", "sho"}, {"ちゃ", "cha"}, {"ちゅ", "chu"}, {"ちょ", "cho"}, {"にゃ", "nya"},
    {"にゅ", "nyu"}, {"にょ", "nyo"}, {"ひゃ", "hya"}, {"ひょ", "hyo"}, {"みゃ", "mya"},
    {"りゃ", "rya"}, {"りゅ", "ryu"}, {"りょ", "ryo"}, {"ぎゃ", "gya"}, {"ぎょ", "gyo"},
    {"じゃ", "ja"},  {"じゅ", "ju"},  {"じょ", "jo"},  {"びょ", "byo"}, {"ぴょ", "pyo"},
    {"あ", "a"},     {"い", "i"},     {"う", "u"},     {"え", "e"},     {"お", "o"},
    {"か", "ka"},    {"き", "ki"},    {"く", "ku"},    {"け", "ke"},    {"こ", "ko"},
    {"さ", "sa"},    {"し", "si"},    {"す", "su"},    {"せ", "se"},    {"そ", "so"},
    {"た", "ta"},    {"ち", "ti"},    {"つ", "tu"},    {"て", "te"},    {"と", "to"},
    {"な", "na"},    {"に", "ni"},    {"ぬ", "nu"},    {"ね", "ne"},    {"の", "no"},
    {"は", "ha"},    {"ひ", "hi"},    {"ふ", "hu"},    {"へ", "he"},    {"ほ", "ho"},
    {"ま", "ma"},    {"み", "mi"},    {"む", "mu"},    {"め", "me"},    {"も", "mo"},
    {"や", "ya"},    {"ゆ", "yu"},    {"よ", "yo"},    {"ら", "ra"},    {"り", "ri"},
    {"る", "ru"},    {"れ", "re"},    {"ろ", "ro"},    {"わ", "wa"},    {"を", "wo"},
    {"が", "ga"},    {"ぎ", "gi"},    {"ぐ", "gu"},    {"げ", "ge"},    {"ご", "go"},
    {"ざ", "za"},    {"じ", "zi"},    {"ず", "zu"},    {"ぜ", "ze"},    {"ぞ", "zo"},
    {"だ", "da"},    {"ぢ", "di"},    {"づ", "du"},    {"で", "de"},    {"ど", "do"},
    {"ば", "ba"},    {"び", "bi"},    {"ぶ", "bu"},    {"べ", "be"},    {"ぼ", "bo"},
    {"ぱ", "pa"},    {"ぴ", "pi"},    {"ぷ", "pu"},    {"ぺ", "pe"},    {"ぽ", "po"},
    {"ん", "nn"},    {"ー", "-"},     {"ぁ", "xa"},    {"ぃ", "xi"},    {"ぇ", "xe"},
    {"、", ","},     {"。", "."},
};
const int kKanaCount = sizeof(kKana) / sizeof(kKana[0]);
// The plain kana rows (from あ to ぽ) that random readings are made of.
const int kPlainFirst = 25;
// Rows 25 to 94, which leaves out ん, ー, the small vowels and the punctuation behind ぽ. A row added
// or removed before ぽ makes both numbers wrong and changes the random readings, so older records
// no longer match.
const int kPlainCount = 95 - 25;

// Romaji for a kana text; っ doubles the next consonant. A character
// without a row is copied.
std::string ToRomaji(const std::string& kana) {
  // Works from left to right with a pending flag for っ. ちょっとまって gives "cho", then "t" and "to",
  // "ma", then "t" and "te": "chottomatte". A っ at the end of the text adds nothing.
  std::string out;
  bool sokuon = false;
  size_t i = 0;
  while (i < kana.size()) {
    if (kana.compare(i, 3, "っ") == 0) {
      sokuon = true;
      i += 3;
      continue;
    }
    int row = -1;
    for (int r = 0; r < kKanaCount; ++r) {
      const size_t n = std::char_traits<char>::length(kKana[r][0]);
      // The first matching row wins, so きゃ is found as "kya" before き could match as "ki". Near
      // the end of the text compare looks at the bytes that are left, so a longer row simply fails
      // to match.
      if (kana.compare(i, n, kKana[r][0]) == 0) {
        row = r;
        break;
      }
    }
    if (row < 0) {
      // Copies one byte, not one character; the remaining bytes of a UTF-8 character follow in the
      // next rounds, so it still arrives whole.
      out += kana[i++];
      continue;
    }
    std::string romaji = kKana[row][1];
    // A vowel cannot be doubled to type っ, so before one the っ is dropped.
    if (sokuon && !romaji.empty() && romaji[0] != 'a' && romaji[0] != 'i' &&
        romaji[0] != 'u' && romaji[0] != 'e' && romaji[0] != 'o') {
      out += romaji[0];
    }
    sokuon = false;
    out += romaji;
    i += std::char_traits<char>::length(kKana[row][0]);
  }
  return out;
}

// One input in both typed forms. kana is empty for the inputs that exist in romaji only, and
// Queries then leaves out the kana requests.
struct Input {
  std::string kana;
  std::string romaji;
};

// Sentences and words of everyday Japanese, numbers, mixed and odd input.
const char* const kFixedKana[] = {
    "わたしはがくせいです",
    "ほんやです",
    "きょうはいいてんきです",
    "あしたとうきょうへいきます",
    "わたしのなまえは",
    "がくせいです",
    "わたしは",
    "いきました",
    "たべます",
    "ほんを",
    "てんき",
    "おおきい",
    "ともだちと",
    "にほんごを",
    "かのじょはせんせいです",
    "まいにちにほんごをべんきょうします",
    "えきのまえでともだちにあった",
    "このほんはとてもおもしろい",
    "くるまでかいしゃにいきます",
    "さかなとやさいをかいました",
    "きのうはあめでした",
    "ねこがすきです",
    "はしる",
    "き",
    "は",
    "の",
    "かんじ",
    "こうえん",
    "きかい",
    "さんびゃくえん",
    "いち。ご",
    "に、さんぜん",
    "さんぜんえん",
    "にじゅうさい",
    "ひとつふたつみっつ",
    "ありがとうございます",
    "よろしくおねがいします",
    "おはようございます",
    "かお",
    "やじるし",
    "ほし",
    "いまなんじですか",
    "とうきょうとおおさかときょうと",
    "がっこうのとしょかん",
    "ちょっとまって",
    "りょこうにいきたい",
    "しゅうまつはえいがをみた",
    "こーひーをのむ",
    "あいうえお",
    "ん",
    "ー",
    "きゃきゅきょ",
    "がぎぐげごぱぴぷぺぽ",
    "わたしはがくせいですわたしはがくせいですわたしはがくせいですわたしはがくせいです",
};

// Inputs typed in romaji only: letters the kana table has no row for,
// capitals, digits, symbols and a final n.
const char* const kFixedRomaji[] = {
    "kan", "kanji", "nna", "nyn", "nA", "nN", "kyaa", "hello", "Tokyo", "3000en", "1,000",
    "1.5", "watashi!", "a-", "qwerty", "xtu", "ltsu", "vu", "ｋａ", "kaｎ",
};

// The order matters as much as the contents: Run passes the position in this list to Queries,
// which picks request variants by it. New inputs placed before others change the requests made for
// those behind them.
std::vector<Input> Inputs() {
  std::vector<Input> out;
  for (const char* k : kFixedKana) out.push_back({k, ToRomaji(k)});
  for (const char* r : kFixedRomaji) out.push_back({"", r});
  // Random readings of plain kana, 1 to 150 kana long.
  std::mt19937 rng(20240611);
  const int lengths[] = {1, 2, 3, 4, 5, 6, 8, 10, 12, 14, 16, 18, 20, 20, 20, 20,
                         24, 28, 32, 40, 48, 60, 80, 100, 150};
  // Two rounds over 25 lengths give 50 random readings. The seed is fixed and the generator's
  // sequence is set by the C++ standard; taking the remainder directly keeps it the same with any
  // library, which a standard distribution would not.
  for (int round = 0; round < 2; ++round) {
    for (int n : lengths) {
      std::string kana;
      for (int i = 0; i < n; ++i) kana += kKana[kPlainFirst + rng() % kPlainCount][0];
      out.push_back({kana, ToRomaji(kana)});
    }
  }
  return out;
}

// Committed words for next-word prediction: reading, text, context id.
struct Committed {
  const char* kana;
  const char* text;
  unsigned short id;
};
// わたし with 私 stands here twice, with ids 550 and 0, so an effect of the id alone shows in the
// record.
const Committed kCommitted[] = {
    {"わたし", "私", 550}, {"わたし", "私", 0},   {"は", "は", 119},     {"き", "木", 550},
    {"がっこう", "学校", 0}, {"いく", "行く", 246}, {"たべ", "食べ", 248}, {"あした", "明日", 0},
    {"ねこ", "猫", 550},   {"ありがとう", "ありがとう", 0}, {"かい", "語1", 0},
    {"ぬぬ", "語2", 550},
};

// The fields go to SetKanavoShellProperties by position: s[0] to s[6], the four numbers, then
// enhanced. Run and Learning each spell out that call, so a change to the fields has to reach
// both.
struct PropertySet {
  const char* name;
  uint8_t s[7];
  uint32_t learnLevel, punctuation, symbol, spare;
  uint8_t enhanced;
};
// The start-up defaults; a plain mode with styles and without key
// correction; key correction without the enhanced tables and without
// immediate conversion.
const PropertySet kPropertySets[] = {
    {"default", {1, 1, 1, 1, 1, 1, 1}, 2, 0, 0, 0, 1},
    {"plain", {0, 1, 0, 1, 0, 0, 0}, 2, 3, 1, 0, 0},
    {"corrected", {1, 1, 1, 0, 1, 1, 1}, 2, 2, 2, 1, 0},
};

// Keeps a text on one line and free of raw tabs, on which the record's layout and Compare depend.
// The backslash is escaped too, so a real tab and the two characters \t stay distinct. Null is
// written differently from an empty text.
std::string Escape(const char* s) {
  if (s == nullptr) return "(null)";
  std::string out;
  for (const char* p = s; *p != '\0'; ++p) {
    // As unsigned values the bytes of UTF-8 kana and kanji lie above 0x7f and are copied. With a
    // signed char they would be negative and would be caught by the test for control characters.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof(buf), "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Joins the ends with commas, such as "3,7". A null array gives "-", while an array with a count
// of 0 gives an empty text, so the record tells them apart.
std::string Ends(const int16_t* ends, int count) {
  if (ends == nullptr) return "-";
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (i > 0) out += ',';
    out += std::to_string(ends[i]);
  }
  return out;
}

// The words of the last answers, for learning.
struct Shown {
  // Holds copies, because Answer frees the candidate list before Learning uses the words.
  std::string word;
  uint16_t rid = 0;
  uint16_t lid = 0;
  uint32_t property = 0;
};

// Sends the requests and writes the record in one fixed order. Request numbers run on through all
// sections, so an added or dropped request changes the header of each later one, and a check
// against an older record then reports those blocks as different.
class Script {
 public:
  explicit Script(std::ostream& out) : out_(out) {}

  // Goes through the property sets first, then the edge cases, and learns last, so that the
  // earlier answers are given before any Learn call.
  void Run() {
    const std::vector<Input> inputs = Inputs();
    for (size_t p = 0; p < sizeof(kPropertySets) / sizeof(kPropertySets[0]); ++p) {
      const PropertySet& ps = kPropertySets[p];
      const int r = SetKanavoShellProperties(ps.s[0], ps.s[1], ps.s[2], ps.s[3], ps.s[4],
                                             ps.s[5], ps.s[6], ps.learnLevel, ps.punctuation,
                                             ps.symbol, ps.spare, ps.enhanced);
      out_ << "= properties " << ps.name << " " << r << "\n";
      // The first set sees every input, the others every second one.
      for (size_t i = 0; i < inputs.size(); i += p == 0 ? 1 : 2) Queries(inputs[i], i);
      for (size_t c = 0; c < sizeof(kCommitted) / sizeof(kCommitted[0]); ++c) {
        const Committed& k = kCommitted[c];
        // The temporary string from ToRomaji lives until the whole statement ends, so its c_str()
        // stays valid during the engine call. The same holds for the nested calls in Queries.
        Answer("predict", {k.kana, k.text, std::to_string(k.id)},
               GetPredictCandidateList(ToRomaji(k.kana).c_str(), 0, k.text, 0, k.id));
        Answer("predict-kana", {k.kana, k.text, std::to_string(k.id)},
               GetPredictCandidateListKanaMode(k.kana, 0, k.text, 0, k.id));
      }
      for (const char* e : {"hel", "a", "The", "xyz", ""}) {
        Answer("english", {e}, GetEngCandidateList(e, 0));
      }
    }
    Edges();
    Learning(inputs);
  }

 private:
  // index spreads the costlier variants over the inputs. kCommitted has 12 rows and 12 is a
  // multiple of 3, so the romaji immediate requests with a previous word use rows 0, 3, 6 and 9,
  // and the kana ones rows 1, 4, 7 and 10. The predict loop in Run covers all twelve.
  void Queries(const Input& in, size_t index) {
    const std::string& ro = in.romaji;
    const char* r = ro.c_str();
    const int first = Answer("convert", {ro}, GetConvertedCandidateList(r, 0, 0));
    // After a conversion of the same romaji.
    Answer("segment", {ro}, GetBunsetsuCandidateList(r, 0, nullptr));
    // The first segment of the conversion, as the caller asks for it.
    if (first > 0 && static_cast<size_t>(first) < ro.size()) {
      const std::string head = ro.substr(0, static_cast<size_t>(first));
      Answer("segment", {head}, GetBunsetsuCandidateList(head.c_str(), 0, nullptr));
    }
    if (index % 5 == 0) Answer("segment", {ro, "語"}, GetBunsetsuCandidateList(r, 0, "語"));
    const unsigned n = static_cast<unsigned>(ro.size());
    // One position in the first half and one past the middle: 10 letters give 3 and 6. For the
    // shortest inputs the second lands on the end, as 1 letter gives 0 and 1, but it does not go
    // beyond it.
    for (unsigned pos : {n / 3, n / 2 + 1}) {
      Answer("change", {ro, std::to_string(pos)}, GetChangeBunsetsuCandidateList(r, 0, pos));
    }
    const Committed& prev = kCommitted[index % (sizeof(kCommitted) / sizeof(kCommitted[0]))];
    if (index % 3 == 0) {
      Answer("immediate", {ro, prev.kana, prev.text, std::to_string(prev.id)},
             GetImmediateCandidateList(r, 0, r, 0, ToRomaji(prev.kana).c_str(), 0, prev.text, 0,
                                       prev.id));
    } else {
      // The previous word is passed as empty strings here and as null pointers in the kana form
      // below, so both ways are recorded.
      Answer("immediate", {ro}, GetImmediateCandidateList(r, 0, r, 0, "", 0, "", 0, 0));
    }
    // Romaji-only inputs end here, so they also go without the predict request at the end.
    if (in.kana.empty()) return;
    const char* k = in.kana.c_str();
    Answer("convert-kana", {in.kana}, GetConvertedCandidateListKanaMode(k, 0, 0));
    Answer("segment-kana", {in.kana}, GetBunsetsuCandidateListKanaMode(k, 0, nullptr));
    Answer("change-kana", {in.kana, "2"}, GetChangeBunsetsuCandidateListKanaMode(k, 0, 2));
    if (index % 3 == 1) {
      Answer("immediate-kana", {in.kana, prev.kana, prev.text, std::to_string(prev.id)},
             GetImmediateCandidateListKanaMode(k, 0, k, 0, prev.kana, 0, prev.text, 0,
                                               prev.id));
    } else {
      Answer("immediate-kana", {in.kana},
             GetImmediateCandidateListKanaMode(k, 0, nullptr, 0, nullptr, 0, nullptr, 0, 0));
    }
    Answer("predict", {ro, "私", "550"}, GetPredictCandidateList(r, 0, "私", 0, 550));
  }

  // Null and empty arguments of every kind.
  void Edges() {
    // These run under the last property set, as nothing has changed it since the loop in Run. The
    // labels say "(null)" by hand, because a std::string cannot be made from a null pointer.
    out_ << "= edges\n";
    Answer("convert", {"(null)"}, GetConvertedCandidateList(nullptr, 0, 0));
    Answer("convert", {""}, GetConvertedCandidateList("", 0, 0));
    Answer("convert-kana", {"(null)"}, GetConvertedCandidateListKanaMode(nullptr, 0, 0));
    Answer("segment", {"(null)"}, GetBunsetsuCandidateList(nullptr, 0, nullptr));
    Answer("segment-kana", {""}, GetBunsetsuCandidateListKanaMode("", 0, nullptr));
    Answer("change", {"", "0"}, GetChangeBunsetsuCandidateList("", 0, 0));
    Answer("change-kana", {"(null)", "1"}, GetChangeBunsetsuCandidateListKanaMode(nullptr, 0, 1));
    Answer("immediate", {"(null)"},
           GetImmediateCandidateList(nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, 0));
    Answer("immediate-kana", {""},
           GetImmediateCandidateListKanaMode("", 0, "", 0, "", 0, "", 0, 0));
    Answer("predict", {"(null)"}, GetPredictCandidateList(nullptr, 0, "私", 0, 0));
    Answer("predict", {"watashi", ""}, GetPredictCandidateList("watashi", 0, "", 0, 0));
    Answer("predict-kana", {"", "私"}, GetPredictCandidateListKanaMode("", 0, "私", 0, 550));
    Answer("english", {"(null)"}, GetEngCandidateList(nullptr, 0));
  }

  // Commits a few words (each a different number of times, so that the
  // learned order never rests on the clock) and asks again.
  void Learning(const std::vector<Input>& inputs) {
    // Puts the first set back, since the last one is still in force after the edge cases.
    const PropertySet& ps = kPropertySets[0];
    SetKanavoShellProperties(ps.s[0], ps.s[1], ps.s[2], ps.s[3], ps.s[4], ps.s[5], ps.s[6],
                             ps.learnLevel, ps.punctuation, ps.symbol, ps.spare, ps.enhanced);
    out_ << "= learning\n";
    const char* const kLearned[] = {"きかい", "こうえん", "かんじ", "わたしのなまえは"};
    int times = 1;
    for (const char* kana : kLearned) {
      const std::string ro = ToRomaji(kana);
      Answer("segment", {ro}, GetBunsetsuCandidateList(ro.c_str(), 0, nullptr));
      // The second candidate shown, so that learning changes the order.
      if (!shown_.empty()) {
        // With a single candidate the first one is taken. shown_ belongs to the last answer that
        // came with a list.
        const Shown s = shown_[shown_.size() > 1 ? 1 : 0];
        for (int t = 0; t < times; ++t) {
          candidate_info previous;
          candidate_info current;
          current.reading = kana;
          current.value = s.word;
          current.rid = s.rid;
          current.lid = s.lid;
          current.property = s.property;
          // These lines start with neither "@ " nor "= ", so Compare counts them as part of the
          // segment answer before them.
          out_ << "learn " << Escape(kana) << " " << Escape(s.word.c_str()) << " "
               << Learn(previous, current, true) << "\n";
        }
      }
      // Counts up even when nothing was learned, so the numbers stay tied to the words: きかい once,
      // こうえん twice, かんじ three times and the last four times.
      ++times;
    }
    // A loop of its own, so that each of these questions comes after all the words have been
    // learned.
    for (const char* kana : kLearned) {
      const std::string ro = ToRomaji(kana);
      Answer("convert", {ro}, GetConvertedCandidateList(ro.c_str(), 0, 0));
      Answer("segment", {ro}, GetBunsetsuCandidateList(ro.c_str(), 0, nullptr));
      Answer("immediate", {ro}, GetImmediateCandidateList(ro.c_str(), 0, ro.c_str(), 0, "", 0,
                                                          "", 0, 0));
      Answer("immediate-kana", {kana},
             GetImmediateCandidateListKanaMode(kana, 0, kana, 0, "", 0, "", 0, 0));
    }
    for (size_t i = 0; i < inputs.size(); i += 7) {
      const char* r = inputs[i].romaji.c_str();
      Answer("convert", {inputs[i].romaji}, GetConvertedCandidateList(r, 0, 0));
      Answer("immediate", {inputs[i].romaji},
             GetImmediateCandidateList(r, 0, r, 0, "", 0, "", 0, 0));
    }
  }

  // Writes the answer and frees it; returns its first typed segment end,
  // or -1.
  int Answer(const char* kind, const std::vector<std::string>& args, CandidateList* list) {
    out_ << "@ " << ++count_ << " " << kind;
    for (const std::string& a : args) out_ << " [" << Escape(a.c_str()) << "]";
    out_ << "\n";
    if (list == nullptr) {
      out_ << "no list\n";
      return -1;
    }
    out_ << "ret " << list->ret << " segments " << list->segmentCount << " typed "
         << Ends(list->typedEnds, list->segmentCount) << " kana "
         << Ends(list->kanaEnds, list->segmentCount) << " converted "
         << Ends(list->convertedEnds, list->segmentCount) << " candidates "
         << list->candidateCount << " main " << list->mainCount << " single "
         << list->singleKanjiCount << " person " << list->personPlaceCount << "\n";
    shown_.clear();
    // A count with a null array writes no candidate lines, though the count itself is already in
    // the record.
    for (int i = 0; i < list->candidateCount && list->candidates != nullptr; ++i) {
      const kanavoshell::CandidateInfo& c = list->candidates[i];
      char property[16];
      std::snprintf(property, sizeof(property), "%08x", c.property);
      out_ << "  " << i << "\t" << Escape(c.word) << "\t" << Escape(c.reading) << "\t"
           << Escape(c.description) << "\t" << c.rid << "\t" << c.lid << "\t" << property
           << "\t" << c.cost << "\n";
      Shown s;
      // A null word is kept as an empty one, since assigning null to a std::string is undefined;
      // the line written above still says "(null)".
      s.word = c.word != nullptr ? c.word : "";
      s.rid = c.rid;
      s.lid = c.lid;
      s.property = c.property;
      shown_.push_back(s);
    }
    // Has to be read before the list is freed.
    const int first = list->segmentCount > 0 && list->typedEnds != nullptr ? list->typedEnds[0]
                                                                           : -1;
    FreeCandidateList(list);
    return first;
  }

  std::ostream& out_;
  int count_ = 0;
  std::vector<Shown> shown_;
};

// A fresh user directory, removed at the end.
struct UserDir {
  // Empty when the directory could not be made, which RunScript checks. The object must not be
  // copied, as each copy would remove the directory when it is destroyed.
  std::string path;
  UserDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                       "/golden_user.XXXXXX";
    // mkdtemp writes the final name over the six X's, so it needs a writable buffer that ends in
    // NUL.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) != nullptr) path = buf.data();
  }
  ~UserDir() {
    // With an error code a failed removal does not throw, which would end the program from inside
    // a destructor.
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

// Runs the script on a started engine; false when the engine did not start.
bool RunScript(const std::string& sysdict, const std::vector<std::string>& subdicts,
               std::ostream& out) {
  // Declared before the engine starts and destroyed on return, so the directory is removed after
  // KanavoShellFinalize.
  UserDir user;
  if (user.path.empty()) {
    std::cerr << "golden: cannot make a user directory\n";
    return false;
  }
  // The paths go over as one block of equal slots, each as wide as the longest path plus a NUL.
  // Paths of 5 and 8 bytes give a width of 9 and a block of 18, with the second path at 9. Without
  // sub-dictionaries the block is empty and null is passed.
  size_t width = 1;
  for (const std::string& s : subdicts) width = std::max(width, s.size() + 1);
  std::string block(width * subdicts.size(), '\0');
  for (size_t i = 0; i < subdicts.size(); ++i) {
    block.replace(i * width, subdicts[i].size(), subdicts[i]);
  }
  const int r = KanavoShellInitialize(sysdict.c_str(), user.path.c_str(),
                                      subdicts.empty() ? nullptr : block.data(),
                                      static_cast<int>(subdicts.size()), static_cast<int>(width));
  if (r != 0) {
    std::cerr << "golden: the engine did not start (" << r << ")\n";
    return false;
  }
  Script(out).Run();
  KanavoShellFinalize();
  return true;
}

// Compares two records request by request; prints the first few
// differences and returns their number.
int Compare(const std::string& expected, const std::string& actual) {
  auto blocks = [](const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      // Request and section headers open a block; other lines join the one before. The first line
      // opens a block whatever it holds, so back() is never called on an empty vector.
      if (out.empty() || line.rfind("@ ", 0) == 0 || line.rfind("= ", 0) == 0) {
        out.push_back(line + "\n");
      } else {
        out.back() += line + "\n";
      }
    }
    return out;
  };
  const std::vector<std::string> e = blocks(expected);
  const std::vector<std::string> a = blocks(actual);
  int differences = 0;
  // Blocks are paired by position and not realigned. The longer record sets the count, and a block
  // without a partner is compared with "(missing)".
  for (size_t i = 0; i < std::max(e.size(), a.size()); ++i) {
    const std::string none = "(missing)\n";
    const std::string& x = i < e.size() ? e[i] : none;
    const std::string& y = i < a.size() ? a[i] : none;
    if (x == y) continue;
    // All differences are counted but five at most are printed: seven differing blocks print five
    // and return 7.
    if (++differences <= 5) {
      std::cout << "--- recorded\n" << x << "+++ now\n" << y;
    }
  }
  std::cout << e.size() << " recorded blocks, " << a.size() << " now, " << differences
            << " differ\n";
  return differences;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--help") {
    std::cout << kUsage;
    return 0;
  }
  if (argc < 4 || (std::string(argv[1]) != "record" && std::string(argv[1]) != "check")) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string mode = argv[1];
  const std::string sysdict = argv[2];
  const std::string file = argv[3];
  const std::vector<std::string> subdicts(argv + 4, argv + argc);
  std::ostringstream answers;
  // The answers are collected in memory and the file is opened afterwards, so a failed start
  // leaves an existing record untouched.
  if (!RunScript(sysdict, subdicts, answers)) return 1;
  if (mode == "record") {
    std::ofstream out(file, std::ios::binary);
    out << answers.str();
    // The flush brings out write errors while they can still be reported; the stream's destructor
    // would drop them.
    if (!out.flush()) {
      std::cerr << "golden: cannot write " << file << "\n";
      return 1;
    }
    return 0;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::cerr << "golden: cannot read " << file << "\n";
    return 1;
  }
  std::stringstream recorded;
  // An empty record file makes this insertion fail, but str() still gives an empty text, so all
  // the answers count as different.
  recorded << in.rdbuf();
  // The number itself would not do as exit status, which keeps 8 bits: 256 differences would look
  // like 0.
  return Compare(recorded.str(), answers.str()) == 0 ? 0 : 1;
}
