// Fixtures of the sub-dictionary tests: files of both kinds written by the
// compiler's writers, and words shown as one line each.
#ifndef IME_DICT_SUB_DICTIONARY_TEST_UTIL_H_
#define IME_DICT_SUB_DICTIONARY_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ime/base/word.h"
#include "ime/dict/dict_test_util.h"
#include "tools/dictc/darts_subdict_writer.h"
#include "tools/dictc/subdict_writer.h"

namespace subdict_test {

// The detail argument is the class already in its place in the attribute word, such as 0x01000,
// and pos is the legacy id before any mapping.
inline dictc::SubDictEntry E(const std::string& reading, const std::string& surface,
                             uint32_t pos, uint32_t detail, uint32_t frequency) {
  dictc::SubDictEntry e;
  e.reading = reading;
  e.surface = surface;
  e.legacy_pos = pos;
  e.detail = detail;
  e.frequency = frequency;
  return e;
}

inline dictc::SubDictSource Source(uint32_t id, const std::string& name,
                                   const std::vector<dictc::SubDictEntry>& entries) {
  dictc::SubDictSource s;
  s.id = id;
  s.name = name;
  // The time is fixed because the header test compares build_time() with this very number.
  s.build_time = 1700000000;
  s.entries = entries;
  return s;
}

inline std::string TrieImage(const dictc::SubDictSource& s,
                             dictc::SubDictLayout* layout = nullptr) {
  std::string image, error;
  // A function that returns a value cannot use ASSERT_TRUE, so a failed build is recorded and
  // whatever is in image is still returned. A caller that passes layout gets the table offsets
  // that the damage tests patch.
  EXPECT_TRUE(dictc::BuildSubDictImage(s, &image, &error, layout)) << error;
  return image;
}

inline std::string DartsImage(const dictc::SubDictSource& s,
                              dictc::DartsSubDictLayout* layout = nullptr) {
  std::string image, error;
  EXPECT_TRUE(dictc::BuildDartsSubDictImage(s, &image, &error, layout)) << error;
  return image;
}

inline std::string Put(dict_test::TempDir& dir, const std::string& file,
                       const std::string& bytes) {
  const std::string path = dir.File(file);
  dict_test::WriteBytes(path, bytes);
  return path;
}

// Overwrites four bytes at offset with v, little-endian.
inline void PatchU32(std::string* bytes, size_t offset, uint32_t v) {
  dict_test::PutU32(bytes, offset, v);
}

// "surface reading cost=C prop=0xP lid=L rid=R parts=N ids=a,b"
inline std::string Describe(const Word* w) {
  char head[96];
  // Even with full 32-bit values these fields take 84 characters, so the buffer holds them. The
  // surface and reading have no such bound and are joined as strings.
  std::snprintf(head, sizeof(head), " cost=%u prop=0x%x lid=%u rid=%u parts=%u ids=",
                unsigned{w->cost}, unsigned{w->termProperty}, unsigned{w->lid},
                unsigned{w->rid}, unsigned{w->partCount});
  std::string s = w->surface + " " + w->reading + head;
  for (size_t i = 0; i < w->partIds.size(); ++i) {
    // The comma goes before each id except the first, so a word without part ids ends in "ids=".
    s += (i ? "," : "") + std::to_string(w->partIds[i]);
  }
  return s;
}

// Keeps the order of the words, so ElementsAre on the result also checks the order in which a
// lookup added them.
inline std::vector<std::string> Describe(const std::vector<Word*>& words) {
  std::vector<std::string> out;
  for (const Word* w : words) out.push_back(Describe(w));
  return out;
}

// Every word of words came from the dictionary id named name.
inline void ExpectOrigin(const std::vector<Word*>& words, int id, const std::string& name) {
  // An empty list passes without any check, so callers have to compare the words themselves as
  // well.
  for (const Word* w : words) {
    EXPECT_EQ(w->subDictId, id) << w->surface;
    EXPECT_EQ(w->description, name) << w->surface;
  }
}

}  // namespace subdict_test

#endif  // IME_DICT_SUB_DICTIONARY_TEST_UTIL_H_
