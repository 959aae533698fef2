// Sub-dictionary files of the double-array kind: GB18030 readings as keys of
// a double array (the darts library), term texts with their frequencies.
#ifndef TOOLS_DICTC_DARTS_SUBDICT_WRITER_H_
#define TOOLS_DICTC_DARTS_SUBDICT_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>

#include "tools/dictc/subdict_writer.h"

namespace dictc {

// Where the tables of a written double-array file start (byte offsets).
struct DartsSubDictLayout {
  size_t term_offsets = 0;
  size_t term_area = 0;
  size_t array_block = 0;  // the three u32 values before the image
  size_t image = 0;
  size_t records = 0;
  uint32_t term_count = 0;
  uint32_t array_size = 0;  // units of the image
};

// The term record of a frequency: its prefix of one to four bytes. False
// for a frequency that cannot be stored (from 2^21 on it must be a
// multiple of 16).
bool EncodeTermFrequency(uint32_t frequency, std::string* prefix);

// The file image. Texts are converted to GB18030; keys are the readings in
// byte order, each one's record holding its words in source order; one term
// per distinct (surface, frequency). The image starts 8-byte aligned.
bool BuildDartsSubDictImage(const SubDictSource& source, std::string* image,
                            std::string* error, DartsSubDictLayout* layout = nullptr);

bool WriteDartsSubDictFile(const SubDictSource& source, const std::string& path,
                           std::string* error);

// The "dasubdict" sub-command.
bool RunDartsSubDict(std::istream& in, const std::string& out, std::string* error);

extern const char kDartsSubDictHelp[];

}  // namespace dictc

#endif  // TOOLS_DICTC_DARTS_SUBDICT_WRITER_H_
