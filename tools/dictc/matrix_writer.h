// matrix.bin: the connection-cost matrix. A default cost per left id, a
// bitmap of the pairs with a cost of their own, and those costs addressed
// through a packed minimal perfect hash over the pair, stored as a sealed
// region.
#ifndef TOOLS_DICTC_MATRIX_WRITER_H_
#define TOOLS_DICTC_MATRIX_WRITER_H_

#include <cstdint>
#include <ctime>
#include <istream>
#include <string>
#include <vector>

#include "ime/converter/connector_format.h"

namespace dictc {

struct MatrixCost {
  uint16_t left;
  uint16_t right;
  uint16_t cost;
};

struct MatrixSource {
  uint32_t num_ids = 0;                 // the matrix is num_ids x num_ids
  std::vector<uint16_t> default_costs;  // one per left id
  std::vector<MatrixCost> costs;        // pairs with a cost of their own
};

struct MatrixOptions {
  uint32_t magic = kMatrixMagic;
  uint64_t build_time = static_cast<uint64_t>(std::time(nullptr));
};

// Reads the text form (see kMatrixHelp).
bool ParseMatrixText(std::istream& in, MatrixSource* source, std::string* error);

// Builds the file image; refuses ids out of range and repeated pairs.
bool BuildMatrixImage(const MatrixSource& source, const MatrixOptions& options,
                      std::string* image, std::string* error);

bool WriteMatrixFile(const MatrixSource& source, const std::string& path,
                     const MatrixOptions& options, std::string* error);

extern const char kMatrixHelp[];

}  // namespace dictc

#endif  // TOOLS_DICTC_MATRIX_WRITER_H_
