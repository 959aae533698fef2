// Read-only lookups from one key string to one value string over the
// constant kana tables, one class per table and direction.
#ifndef IME_BASE_KANA_SCHEME_H_
#define IME_BASE_KANA_SCHEME_H_

#include <cstring>
#include <map>
#include <string>

namespace kanavoscheme {

class MappingScheme {
 public:
  // Bytewise order of NUL-terminated strings.
  struct RawStringComparator {
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
  };

  // table: {from, to} rows ended by a row whose first pointer is null. With
  // reverse the second column is the key. The first row of a repeated key
  // wins. The table text is referenced, never copied.
  MappingScheme(const char* const (*table)[2], bool reverse);
  virtual ~MappingScheme();

  MappingScheme(const MappingScheme&) = delete;
  MappingScheme& operator=(const MappingScheme&) = delete;

  // Whole-key lookup: out becomes the value, or "" when key has no row.
  // Always returns 0.
  virtual int Convert(const std::string& key, std::string& out) const;
  // Converts text character by character; true when every character had a
  // value. On false out holds the values of the characters before the
  // first one without a value.
  virtual bool ConvertList(const std::string& text, std::string& out) const;

  // Every key with its value, in key order.
  const std::map<const char*, const char*, RawStringComparator>& entries() const { return map_; }

 private:
  std::map<const char*, const char*, RawStringComparator> map_;
};

class MsImeRomajiInputScheme : public MappingScheme {
 public:
  MsImeRomajiInputScheme();
  ~MsImeRomajiInputScheme() override;
};

class MsImeKanaJisInputScheme : public MappingScheme {
 public:
  MsImeKanaJisInputScheme();
  ~MsImeKanaJisInputScheme() override;
};

class UniformScheme : public MappingScheme {
 public:
  UniformScheme();
  ~UniformScheme() override;
};

class HalfKatakanaScheme : public MappingScheme {
 public:
  HalfKatakanaScheme();
  ~HalfKatakanaScheme() override;
};

// Half-width katakana and ASCII back to hiragana and full-width forms.
class HalfHiraganaScheme : public MappingScheme {
 public:
  HalfHiraganaScheme();
  ~HalfHiraganaScheme() override;
};

class FullKatakanaScheme : public MappingScheme {
 public:
  FullKatakanaScheme();
  ~FullKatakanaScheme() override;
};

// Full-width katakana back to hiragana.
class FullHiraganaScheme : public MappingScheme {
 public:
  FullHiraganaScheme();
  ~FullHiraganaScheme() override;
};

class HalfNumberScheme : public MappingScheme {
 public:
  HalfNumberScheme();
  ~HalfNumberScheme() override;
};

class FullNumberScheme : public MappingScheme {
 public:
  FullNumberScheme();
  ~FullNumberScheme() override;
};

class HalfAlphabetScheme : public MappingScheme {
 public:
  HalfAlphabetScheme();
  ~HalfAlphabetScheme() override;
};

class FullAlphabetScheme : public MappingScheme {
 public:
  FullAlphabetScheme();
  ~FullAlphabetScheme() override;
};

}  // namespace kanavoscheme

#endif  // IME_BASE_KANA_SCHEME_H_
