/*
 * Opens a sub-dictionary file, tells from its first bytes whether it is the kind asked for, and
 * turns stored frequencies into lookup costs. OpenFile wraps MapFile and adds the messages; a
 * reader then walks the mapping with a ByteCursor, and Head::Read takes the fields that both kinds
 * start with. Another magic stays silent, so a caller can try the other reader on the same path.
 */
#include "ime/dict/sub_dictionary_format.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "ime/base/mmfile.h"
#include "ime/dict/dictionary_utility.h"

namespace subdictformat {

namespace {

const uint32_t kSkippedClasses[] = {0x00000, 0x08000, 0x09000, 0x0B000, 0x0E000,
                                    0x0F000, 0x11000, 0x12000, 0x13000, 0x16000};

}  // namespace

bool IsSkippedDetailClass(uint32_t attribute) {
  const uint32_t detail = attribute & kDetailClassMask;
  for (uint32_t c : kSkippedClasses) {
    if (c == detail) return true;
  }
  return false;
}

uint16_t PrefixCost(uint32_t frequency) {
  // Frequent words cost less: 70000 gives sqrt(35000) / 10 = 18.7, and 14999 - 18.7 is cut to
  // 14980.
  const double cost = 14999.0 - std::sqrt(static_cast<double>(frequency) * 0.5) / 10.0;
  return cost < 0 ? 0 : static_cast<uint16_t>(cost);
}

uint16_t PredictiveCost(uint32_t frequency) {
  // The root of the largest 32-bit frequency is just under 65536, so the cast to 16 bits cannot
  // wrap.
  return static_cast<uint16_t>(std::sqrt(static_cast<double>(frequency)));
}

MapResult MapFile(const char* path, uint32_t magic, std::unique_ptr<MMFile>* file,
                  uint64_t* buildTime) {
  file->reset();
  FILE* fp = path != nullptr ? std::fopen(path, "rb") : nullptr;
  if (fp == nullptr) return MapResult::kCannotOpen;
  unsigned char head[12];
  const size_t got = std::fread(head, 1, sizeof(head), fp);
  std::fclose(fp);
  // The length is tested first, because bytes of head that fread did not fill must not be
  // compared. A file of 4 to 11 bytes with the right magic goes on to be truncated instead.
  if (got < 4 || ByteCursor::LoadLE(head, 4) != magic) return MapResult::kOtherMagic;
  if (got < sizeof(head)) return MapResult::kTruncated;
  *buildTime = uint64_t{ByteCursor::LoadLE(head + 4, 4)} |
               uint64_t{ByteCursor::LoadLE(head + 8, 4)} << 32;
  const long time = static_cast<long>(*buildTime);
  try {
    file->reset(new MMFile(path, Common_Dict::create_memory_mapping_name(path, &time).c_str()));
  } catch (const MMFileException&) {
    return MapResult::kCannotMap;
  } catch (const std::bad_alloc&) {
    return MapResult::kCannotMap;
  }
  return MapResult::kMapped;
}

bool OpenFile(const char* path, uint32_t magic, bool reportCannotOpen,
              std::unique_ptr<MMFile>* file) {
  uint64_t buildTime = 0;
  switch (MapFile(path, magic, file, &buildTime)) {
    case MapResult::kMapped:
      return true;
    case MapResult::kCannotOpen:
      if (reportCannotOpen) {
        std::fprintf(stderr, "Can't open file %s\n", path != nullptr ? path : "(null)");
      }
      return false;
    case MapResult::kOtherMagic:
      return false;
    case MapResult::kCannotMap:
      std::fprintf(stderr, "[subdict] Can't map file %s\n", path);
      return false;
    case MapResult::kTruncated:
      ReportDamaged(path);
      return false;
  }
  return false;
}

void ReportDamaged(const char* path) {
  std::fprintf(stderr, "[subdict] Damaged dictionary file %s\n", path);
}

bool Head::Read(ByteCursor* c, uint32_t expected) {
  uint64_t time = 0;
  const unsigned char* stored = nullptr;
  if (!c->U32(&magic) || magic != expected || !c->U64(&time) || !c->U8(&id) ||
      !c->U8(&nameLength) || !c->Take(nameLength + 1u, &stored)) {
    return false;
  }
  buildTime = static_cast<uint32_t>(time);
  name.reset(new char[nameLength + 1u]);
  std::memcpy(name.get(), stored, nameLength);
  // The terminator is written here, so the name ends properly whatever the file holds in that
  // byte.
  name[nameLength] = '\0';
  return true;
}

}  // namespace subdictformat
