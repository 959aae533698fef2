/*
 * Loads constant two-column tables into ordered maps and answers whole-key lookups, for one key or
 * for a text taken character by character. The derived classes add no lookup code; they choose a
 * table and which column is the key. The maps hold pointers into the tables, so a table must
 * outlive its scheme.
 */
#include "ime/base/kana_scheme.h"

#include <vector>

#include "ime/base/code_converter.h"
#include "ime/base/kana_tables.h"

namespace kanavoscheme {

// The end test stays on the first column even when reverse makes the second one the key.
MappingScheme::MappingScheme(const char* const (*table)[2], bool reverse) {
  for (; (*table)[0] != nullptr; ++table) {
    const char* key = (*table)[reverse ? 1 : 0];
    const char* value = (*table)[reverse ? 0 : 1];
    map_.emplace(key, value);  // keeps the first row of a repeated key
  }
}

MappingScheme::~MappingScheme() {}

int MappingScheme::Convert(const std::string& key, std::string& out) const {
  // out is emptied before key is read, so the two must be different strings.
  out.clear();
  // The map compares C strings: a key with a NUL inside would match its
  // head only.
  if (key.find('\0') != std::string::npos) return 0;
  auto it = map_.find(key.c_str());
  if (it != map_.end()) out = it->second;
  return 0;
}

// An empty text succeeds. Keys longer than one character cannot match here.
bool MappingScheme::ConvertList(const std::string& text, std::string& out) const {
  out.clear();
  std::vector<unsigned int> chars;
  CodeConverter::UTF8ToUCS4List(text, chars);
  std::string value;
  for (unsigned int c : chars) {
    // Convert is virtual, so an override may report failure by code as well as by an empty value.
    if (Convert(CodeConverter::UCS4ToUTF8(c), value) != 0 || value.empty()) return false;
    out += value;
  }
  return true;
}

MsImeRomajiInputScheme::MsImeRomajiInputScheme() : MappingScheme(kRomajiInputTable, false) {}
MsImeRomajiInputScheme::~MsImeRomajiInputScheme() {}

MsImeKanaJisInputScheme::MsImeKanaJisInputScheme() : MappingScheme(kKanaJisTable, false) {}
MsImeKanaJisInputScheme::~MsImeKanaJisInputScheme() {}

UniformScheme::UniformScheme() : MappingScheme(kUniformTable, false) {}
UniformScheme::~UniformScheme() {}

HalfKatakanaScheme::HalfKatakanaScheme() : MappingScheme(kHalfKatakanaTable, false) {}
HalfKatakanaScheme::~HalfKatakanaScheme() {}

// The same table as above with its columns swapped: が to ｶﾞ becomes ｶﾞ to が.
HalfHiraganaScheme::HalfHiraganaScheme() : MappingScheme(kHalfKatakanaTable, true) {}
HalfHiraganaScheme::~HalfHiraganaScheme() {}

FullKatakanaScheme::FullKatakanaScheme() : MappingScheme(kFullKatakanaTable, false) {}
FullKatakanaScheme::~FullKatakanaScheme() {}

FullHiraganaScheme::FullHiraganaScheme() : MappingScheme(kFullKatakanaTable, true) {}
FullHiraganaScheme::~FullHiraganaScheme() {}

HalfNumberScheme::HalfNumberScheme() : MappingScheme(kHalfNumberTable, false) {}
HalfNumberScheme::~HalfNumberScheme() {}

FullNumberScheme::FullNumberScheme() : MappingScheme(kFullNumberTable, false) {}
FullNumberScheme::~FullNumberScheme() {}

HalfAlphabetScheme::HalfAlphabetScheme() : MappingScheme(kHalfAlphabetTable, false) {}
HalfAlphabetScheme::~HalfAlphabetScheme() {}

FullAlphabetScheme::FullAlphabetScheme() : MappingScheme(kFullAlphabetTable, false) {}
FullAlphabetScheme::~FullAlphabetScheme() {}

}  // namespace kanavoscheme
