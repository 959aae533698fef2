/*
 * Provides the text input steps and the record index for dictionary writers. A caller pulls lines
 * from SourceLines, splits them, converts fields with ParseInteger and finally passes the record
 * starts to WriteBlockIndex. The index keeps one full offset per block and a short delta per
 * record; their sum is the record's start.
 */
#include "tools/dictc/side_dict_util.h"

#include <cerrno>
#include <cstdlib>

namespace dictc {

bool SourceLines::Next(std::string* line) {
  while (std::getline(in_, *line)) {
    // Skipped lines count too, so Error gives the line number in the source itself.
    ++line_;
    // The CR goes before the blank test, so a line holding only a CR is skipped.
    if (!line->empty() && line->back() == '\r') line->pop_back();
    const size_t first = line->find_first_not_of(" \t");
    if (first == std::string::npos || (*line)[first] == '#') continue;
    return true;
  }
  return false;
}

std::string SourceLines::Error(const std::string& what) const {
  return "line " + std::to_string(line_) + ": " + what;
}

// A line with n tabs gives n + 1 fields, so an empty line is one empty field.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    const size_t tab = line.find('\t', start);
    if (tab == std::string::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

std::vector<std::string> SplitBlanks(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = line.find_first_not_of(" \t");
  while (start != std::string::npos) {
    const size_t end = line.find_first_of(" \t", start);
    fields.push_back(line.substr(start, end == std::string::npos ? end : end - start));
    // After the last field end may be npos; the search from there finds nothing and ends the loop.
    start = line.find_first_not_of(" \t", end);
  }
  return fields;
}

bool ParseInteger(const std::string& text, int64_t min, int64_t max, int64_t* value) {
  size_t digits = text.size() - (!text.empty() && text[0] == '-' ? 1 : 0);
  // Any 18-digit number fits 64 bits, so strtoll cannot overflow below. Leading zeros count
  // towards the 18.
  if (digits == 0 || digits > 18) return false;
  for (size_t i = text.size() - digits; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (v < min || v > max) return false;
  *value = v;
  return true;
}

namespace {

// k - k % block_size is the first record of k's block. The offsets must ascend, or the unsigned
// difference wraps.
bool DeltasFit(const std::vector<uint64_t>& offsets, uint32_t block_size, uint64_t max_delta) {
  for (size_t k = 0; k < offsets.size(); ++k) {
    if (offsets[k] - offsets[k - k % block_size] > max_delta) return false;
  }
  return true;
}

}  // namespace

bool WriteBlockIndex(const std::vector<uint64_t>& offsets, unsigned delta_width,
                     uint32_t block_size, ByteWriter* out, uint32_t* chosen, std::string* error) {
  const uint64_t max_delta = delta_width == 1 ? 0xFF : 0xFFFF;
  for (uint64_t o : offsets) {
    if (o > 0xFFFFFFFFu) {
      *error = "the records need more than 4 GB";
      return false;
    }
  }
  uint32_t a = block_size;
  if (a == 0) {
    // Halving stops at 1 at the latest, where each delta is 0. With one-byte deltas, 0, 200, 400,
    // 600 fails down to 4, as 400 is above 255, and fits at 2.
    for (a = 64; a > 1 && !DeltasFit(offsets, a, max_delta); a /= 2) {
    }
  } else if (!DeltasFit(offsets, a, max_delta)) {
    *error = "the records of a block of " + std::to_string(a) + " keys are too long";
    return false;
  }
  const uint32_t n = static_cast<uint32_t>(offsets.size());
  const uint32_t blocks = (n + a - 1) / a;
  // Each refusal comes before this line, so a failed call adds nothing to out.
  out->U32(a);
  out->U32(blocks);
  for (uint32_t b = 0; b < blocks; ++b) out->U32(static_cast<uint32_t>(offsets[uint64_t{b} * a]));
  out->U32(n);
  for (uint32_t k = 0; k < n; ++k) {
    const uint64_t d = offsets[k] - offsets[k - k % a];
    if (delta_width == 1) {
      out->U8(static_cast<uint8_t>(d));
    } else {
      out->U16(static_cast<uint16_t>(d));
    }
  }
  if (chosen != nullptr) *chosen = a;
  return true;
}

}  // namespace dictc
