// KeyCorrector rewrites a hiragana reading converted from typed romaji into
// the reading the user most likely meant (a missing or doubled n, a lost u
// after ゅ, a tripled consonant, m before b/p) and maps byte positions
// between the two. Its static part corrects twelve-key kana input: fuzzy
// variants of the last kana and corrected readings from the correction
// dictionary.
#ifndef IME_CONVERTER_KEY_CORRECTOR_H_
#define IME_CONVERTER_KEY_CORRECTOR_H_

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ime/dict/correct_dict.h"

class KeyCorrector {
 public:
  // The values of the engine's input-mode property.
  enum InputMode { ROMAN = 0, KANA = 1 };

  KeyCorrector() = default;
  KeyCorrector(const std::string& key, InputMode mode);
  virtual ~KeyCorrector() = default;

  // Rebuilds the corrected key and both alignments; false for kana input,
  // an empty key or an inconsistent alignment. Keeps the stored mode.
  bool CorrectKey(const std::string& key, InputMode mode);

  InputMode mode() const { return mode_; }
  // True when the last correction succeeded and changed the reading.
  bool IsAvailable() const { return available_; }
  const std::string& corrected_key() const { return corrected_key_; }
  const std::string& original_key() const { return original_key_; }

  // Typed-key byte to corrected-key byte, and back; invalid out of range.
  unsigned int GetCorrectedPosition(unsigned int pos) const;
  unsigned int GetOriginalPosition(unsigned int pos) const;

  // The corrected key from where typed position pos maps to, with its
  // length in *length; null (and 0) when nothing is corrected from there.
  const char* GetCorrectedPrefix(unsigned int pos, unsigned int* length) const;

  // Byte length in the typed key of the offset bytes of the corrected key
  // that start where typed position pos maps to; invalid when none.
  unsigned int GetOriginalOffset(unsigned int pos, unsigned int offset) const;

  // Empties keys and alignments; the mode stays.
  void Clear();

  static bool IsValidPosition(unsigned int pos) { return pos != kInvalidPosition; }
  static bool IsInvalidPosition(unsigned int pos) { return pos == kInvalidPosition; }
  static unsigned int InvalidPosition() { return kInvalidPosition; }

  // Penalty for words found only under the corrected reading of key: 0
  // when key holds んん, else 6000.
  static int GetCorrectedCostPenalty(const std::string& key);

  // Twelve-key corrections. Initialize fills the maps from the tables of
  // key_correction_table.h (pointers to their first rows); without it the
  // maps stay empty.
  static void Initialize(const std::string (*toggle)[10], const std::string (*voiced)[4],
                         const std::string (*fuzzy)[2]);
  // Decodes the multi-tap sequence at the start of keys into *out,
  // followed by the rest of keys.
  static bool ProcessToggle(const std::string& keys, std::string& out);
  // Applies the small/voiced key presses that follow the first kana.
  static bool ProcessVoicedKey(const std::string& keys, std::string& out);
  // Kana input only: appends key with its last kana replaced by each of
  // that kana's small, voiced and semi-voiced forms.
  static bool GetFuzzyWords(const std::string& key, InputMode mode,
                            std::vector<std::string>& out);
  static bool GetFuzzyWordByKey(std::string key, std::vector<std::string>& out);
  // Kana input only: appends up to 30 corrected readings of key (never key
  // itself), cheapest first, with their costs. keystrokes holds one
  // tab-separated piece per character of key.
  static bool GetCorrectWords(const std::string& key, const std::string& keystrokes,
                              InputMode mode, int threshold, std::vector<std::string>& words,
                              std::vector<int>& costs);
  static bool GetCorrectWordByKey(std::string key, std::string& out);

 private:
  static constexpr unsigned int kInvalidPosition = 0xFFFFFFFFu;

  bool available_ = false;
  InputMode mode_ = ROMAN;
  std::string corrected_key_;
  std::string original_key_;
  // Per typed byte: where its character's counterpart starts in the
  // corrected key. Per corrected byte: where its source starts in the typed
  // key. kInvalidPosition for dropped and inserted characters.
  std::vector<unsigned int> alignment_;
  std::vector<unsigned int> rev_alignment_;

  // kana -> its small, voiced and semi-voiced forms.
  static std::map<std::string, std::vector<std::string>> fuzzy_map_;
  // reading -> the reading it is confused with.
  static std::map<std::string, std::string> correct_map_;
  // kana -> its row of the voiced table and its column there.
  static std::map<std::string, std::pair<const std::string*, unsigned int>> voiced_map_;
};

// The romaji slip rules. Each checks the typed key at byte pos; when it
// applies it appends to corrected and both alignments, advances pos and
// returns true.
bool RewriteDoubleNN(const std::string& key, unsigned int& pos, std::string& corrected,
                     std::vector<unsigned int>& alignment,
                     std::vector<unsigned int>& rev_alignment);
bool RewriteNN(const std::string& key, unsigned int& pos, std::string& corrected,
               std::vector<unsigned int>& alignment, std::vector<unsigned int>& rev_alignment);
bool RewriteYU(const std::string& key, unsigned int& pos, std::string& corrected,
               std::vector<unsigned int>& alignment, std::vector<unsigned int>& rev_alignment);
bool RewriteNI(const std::string& key, unsigned int& pos, std::string& corrected,
               std::vector<unsigned int>& alignment, std::vector<unsigned int>& rev_alignment);
bool RewriteSmallTSU(const std::string& key, unsigned int& pos, std::string& corrected,
                     std::vector<unsigned int>& alignment,
                     std::vector<unsigned int>& rev_alignment);
bool RewriteM(const std::string& key, unsigned int& pos, std::string& corrected,
              std::vector<unsigned int>& alignment, std::vector<unsigned int>& rev_alignment);

// Appends to out the corrected readings of key from character i on, each
// as a pair (type 0, "", reading, cost): prefix followed by the key's
// characters up to the number of kinds (a reading with fewer kinds than
// the key has characters is cut short), some of the last seven of the key
// replaced by their corrections of kinds[i] while the summed cost stays
// below 75 % of threshold (and below 10000). Only the 30 cheapest readings
// that differ from key are kept, and the search stops after a fixed number
// of steps.
void RecursiveGetCorrectReading(const std::string& key, const std::vector<int>& kinds,
                                unsigned int i, const std::string& prefix, int cost, int threshold,
                                std::vector<CorrectorPair>& out);

#endif  // IME_CONVERTER_KEY_CORRECTOR_H_
