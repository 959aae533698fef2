/*
 * Fills a dictionary directory by copying the sample files and then writing a generated dict.bin.
 * The copy comes first, or a dict.bin from the sample would replace the generated one. Readings
 * and words come from a single random sequence with a fixed seed, so each run yields the same
 * entries in the same order.
 */
#include "tools/dictc/generated_dict.h"

#include <cstdint>
#include <filesystem>
#include <random>

#include "tools/dictc/dict_writer.h"

namespace dictc {

namespace {

// Kana with their romaji, so that every generated reading has both forms.
const char* const kKana[][2] = {
    {"あ", "a"},   {"い", "i"},   {"う", "u"},   {"え", "e"},   {"お", "o"},   {"か", "ka"},
    {"き", "ki"},  {"く", "ku"},  {"け", "ke"},  {"こ", "ko"},  {"さ", "sa"},  {"し", "si"},
    {"す", "su"},  {"せ", "se"},  {"そ", "so"},  {"た", "ta"},  {"ち", "ti"},  {"つ", "tu"},
    {"て", "te"},  {"と", "to"},  {"な", "na"},  {"に", "ni"},  {"ぬ", "nu"},  {"ね", "ne"},
    {"の", "no"},  {"は", "ha"},  {"ひ", "hi"},  {"ふ", "hu"},  {"へ", "he"},  {"ほ", "ho"},
    {"ま", "ma"},  {"み", "mi"},  {"む", "mu"},  {"め", "me"},  {"も", "mo"},  {"や", "ya"},
    {"ゆ", "yu"},  {"よ", "yo"},  {"ら", "ra"},  {"り", "ri"},  {"る", "ru"},  {"れ", "re"},
    {"ろ", "ro"},  {"わ", "wa"},  {"が", "ga"},  {"ぎ", "gi"},  {"ぐ", "gu"},  {"げ", "ge"},
    {"ご", "go"},  {"ざ", "za"},  {"じ", "zi"},  {"ず", "zu"},  {"ぜ", "ze"},  {"ぞ", "zo"},
    {"だ", "da"},  {"で", "de"},  {"ど", "do"},  {"ば", "ba"},  {"び", "bi"},  {"ぶ", "bu"},
    {"べ", "be"},  {"ぼ", "bo"},
};
const int kKanaCount = sizeof(kKana) / sizeof(kKana[0]);
// A kana added to the table stops the build until the constant in the header is changed too.
static_assert(kKanaCount == kGeneratedSingleKana, "one reading per kana");
// Counts readings, not words. Random readings can repeat, so there are fewer distinct ones.
const size_t kReadings = 200000;

}  // namespace

bool WriteGeneratedDictDir(const std::string& sampleDir, const std::string& dir,
                           std::vector<GeneratedReading>* readings, std::string* error) {
  std::error_code ec;
  for (const auto& f : std::filesystem::directory_iterator(sampleDir, ec)) {
    // Only regular files can be copied, so a subdirectory in sampleDir ends the call with an
    // error.
    std::filesystem::copy_file(f.path(), dir + "/" + f.path().filename().string(),
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
      *error = "cannot copy " + f.path().string() + ": " + ec.message();
      return false;
    }
  }
  // ec is set here only if the directory could not be opened; the loop then had nothing to visit.
  if (ec) {
    *error = "cannot read " + sampleDir + ": " + ec.message();
    return false;
  }
  // Every value is taken from rng() in turn, so adding, removing or moving one call changes all
  // data after it.
  std::mt19937 rng(23);
  std::vector<DictEntry> entries;
  std::vector<GeneratedReading> all;
  for (int i = 0; all.size() < kReadings; ++i) {
    GeneratedReading r;
    // The first 62 rounds give one kana each, in table order; later ones give 2 to 6.
    const int n = i < kKanaCount ? 1 : 2 + static_cast<int>(rng() % 5);
    for (int k = 0; k < n; ++k) {
      const int c = i < kKanaCount ? i : static_cast<int>(rng() % kKanaCount);
      r.kana += kKana[c][0];
      r.romaji += kKana[c][1];
    }
    const int words = 1 + static_cast<int>(rng() % 3);
    for (int w = 0; w < words; ++w) {
      DictEntry e;
      e.reading = r.kana;
      // The number of entries so far makes each surface unique, from "語0" up.
      e.surface = "語" + std::to_string(entries.size());
      // Single kana cost 6000 to 8999, longer readings 2000 to 4999.
      e.cost = static_cast<uint16_t>((i < kKanaCount ? 6000 : 2000) + rng() % 3000);
      e.parts = {{static_cast<uint16_t>(rng() % 3 == 0 ? 119 : 550), 0, 0}};
      entries.push_back(e);
    }
    all.push_back(r);
  }
  DictOptions options;
  if (!WriteDictFile(entries, dir + "/dict.bin", options, error)) return false;
  if (readings != nullptr) readings->swap(all);
  return true;
}

}  // namespace dictc
