// The constant character tables behind the kana schemes. Each pair table is
// a list of {from, to} UTF-8 strings ended by a row whose first pointer is
// null. The sources are written by tools/kana_tables/gen_kana_tables.py.
#ifndef IME_BASE_KANA_TABLES_H_
#define IME_BASE_KANA_TABLES_H_

namespace kanavoscheme {

// Romaji keys and ASCII symbols to hiragana and full-width symbols.
extern const char* const kRomajiInputTable[][2];
// Half-width katakana (JIS kana keyboard) and a few ASCII characters to
// hiragana and full-width forms.
extern const char* const kKanaJisTable[][2];
// Hiragana, katakana and full-width symbols to the uniform romaji and ASCII.
extern const char* const kUniformTable[][2];
// Hiragana and full-width symbols to half-width katakana and ASCII.
extern const char* const kHalfKatakanaTable[][2];
// Hiragana to full-width katakana.
extern const char* const kFullKatakanaTable[][2];
// The ten row kana to digits.
extern const char* const kHalfNumberTable[][2];
extern const char* const kFullNumberTable[][2];
// Twelve-key kana to letters and symbols.
extern const char* const kHalfAlphabetTable[][2];
extern const char* const kFullAlphabetTable[][2];

// Rows of a romaji prefix followed by up to seven hiragana, the values ended
// by a null pointer (a row of seven values has none); the table ends with a
// row whose key is null.
extern const char* const kRomajiPredictTable[][8];

}  // namespace kanavoscheme

#endif  // IME_BASE_KANA_TABLES_H_
