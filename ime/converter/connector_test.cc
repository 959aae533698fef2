/*
 * Writes matrix files with the dictionary compiler, loads them into a CompressedConnector and
 * compares the costs with the source they came from. Good matrices cover explicit and default
 * costs, the cache and the load log. Damaged ones are cut, given impossible counts or have their
 * packed hash altered; when a load is refused, the connector must stay unloaded and answer 65535.
 * Source, Write and Load carry a matrix from memory to disk and into the connector, while
 * HashSizeAt, U32At and PutU32 find and patch fields inside a file image.
 */
#include "ime/converter/connector.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>

#include "ime/base/region_seal.h"
#include "tools/dictc/byte_writer.h"
#include "tools/dictc/dictc.h"
#include "tools/dictc/matrix_writer.h"

namespace {

using dictc::MatrixCost;
using dictc::MatrixOptions;
using dictc::MatrixSource;

class ConnectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X's in place with the name it chose.
    char tmpl[] = "/tmp/connector_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const MatrixSource& source, const MatrixOptions& options = MatrixOptions(),
                    const std::string& name = "matrix.bin") {
    std::string path = dir_ + "/" + name;
    std::string error;
    EXPECT_TRUE(dictc::WriteMatrixFile(source, path, options, &error)) << error;
    return path;
  }

  // Loads path and returns what Load wrote on the standard error stream.
  static std::string Load(ConnectorInterface* c, const std::string& path) {
    // The log is captured because Load returns nothing; the messages show how far it got.
    testing::internal::CaptureStderr();
    c->Load(path.c_str());
    return testing::internal::GetCapturedStderr();
  }

  std::string dir_;
};

MatrixSource Source(uint32_t n, std::vector<MatrixCost> costs) {
  MatrixSource s;
  s.num_ids = n;
  // Defaults of 1000 + l differ by left id, so a cost taken from the wrong row is noticed.
  for (uint32_t l = 0; l < n; ++l) s.default_costs.push_back(static_cast<uint16_t>(1000 + l));
  s.costs = std::move(costs);
  return s;
}

// Every pair of the matrix, against the source it was written from.
void ExpectAllCosts(const ConnectorInterface& c, const MatrixSource& s) {
  std::map<std::pair<int, int>, uint16_t> given;
  for (const MatrixCost& e : s.costs) given[{e.left, e.right}] = e.cost;
  for (uint32_t l = 0; l < s.num_ids; ++l) {
    for (uint32_t r = 0; r < s.num_ids; ++r) {
      auto it = given.find({int(l), int(r)});
      uint16_t want = it != given.end() ? it->second : s.default_costs[l];
      ASSERT_EQ(c.GetConnectionCost(uint16_t(l), uint16_t(r)), want)
          << "N " << s.num_ids << " pair (" << l << ", " << r << ")";
    }
  }
}

// Odd id counts leave the hash off a word boundary in the file.
TEST_F(ConnectorTest, ExplicitCostsOverrideTheLeftIdsDefault) {
  // With 3 ids the hash begins at byte 12 + 4 + 6 + 4 + 4 + 4 = 34, which takes the aligned-copy
  // path; with 4 ids it begins at 36 and is used in place. Other cases are a matrix without any
  // hash, an explicit cost equal to its default (1001 for left id 1) and an explicit 65535, the
  // value that otherwise stands for an unknown pair.
  struct Case {
    uint32_t n;
    std::vector<MatrixCost> costs;
  } cases[] = {
      {1, {}},
      {1, {{0, 0, 7}}},
      {2, {{1, 0, 0}}},
      {3, {{0, 1, 100}, {2, 2, 5}, {2, 0, 65535}}},
      {4, {{0, 0, 1}, {0, 3, 2}, {3, 0, 3}, {3, 3, 4}, {1, 2, 1001}}},
      {7, {{6, 6, 9}, {0, 6, 8}, {6, 0, 7}, {3, 3, 0}}},
  };
  for (const Case& k : cases) {
    MatrixSource s = Source(k.n, k.costs);
    CompressedConnector c;
    Load(&c, Write(s));
    ASSERT_TRUE(c.loaded()) << k.n;
    ExpectAllCosts(c, s);
  }
}

// 6000 explicit pairs compete for 1024 cache slots, so entries are evicted throughout and the hash
// is searched again and again.
TEST_F(ConnectorTest, ManyRandomPairs) {
  std::mt19937 rng(7);
  MatrixSource s = Source(300, {});
  for (auto& d : s.default_costs) d = static_cast<uint16_t>(rng());
  std::map<std::pair<int, int>, bool> seen;
  while (s.costs.size() < 6000) {
    uint16_t l = rng() % 300, r = rng() % 300;
    // Drawing a pair twice would give it two costs and leave the expected one unclear.
    if (seen[{l, r}]) continue;
    seen[{l, r}] = true;
    s.costs.push_back({l, r, static_cast<uint16_t>(rng())});
  }
  CompressedConnector c;
  Load(&c, Write(s));
  ASSERT_TRUE(c.loaded());
  ExpectAllCosts(c, s);
  // A second pass is served from the cache where the pairs stayed.
  ExpectAllCosts(c, s);
}

// With 60 ids, pair indices 24, 1048, 2072 and 3096 share cache slot 24.
TEST_F(ConnectorTest, PairsSharingACacheSlotKeepTheirOwnCosts) {
  const std::pair<uint16_t, uint16_t> same_slot[] = {{0, 24}, {17, 28}, {34, 32}, {51, 36}};
  for (const auto& [l, r] : same_slot) ASSERT_EQ((uint64_t{l} * 60 + r) % 1024, 24u);
  MatrixSource s = Source(60, {{0, 24, 11}, {17, 28, 22}, {34, 32, 33}});
  CompressedConnector c;
  Load(&c, Write(s));
  ASSERT_TRUE(c.loaded());
  // In each round (17, 28) evicts (0, 24), its repeat is a cache hit, and (34, 32) evicts it in
  // turn. The last lookup puts (0, 24) back, so the next round opens with a hit. If the slot's key
  // were not compared, a lookup would return its neighbour's cost.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(c.GetConnectionCost(0, 24), 11);
    EXPECT_EQ(c.GetConnectionCost(17, 28), 22);
    EXPECT_EQ(c.GetConnectionCost(17, 28), 22);
    EXPECT_EQ(c.GetConnectionCost(34, 32), 33);
    EXPECT_EQ(c.GetConnectionCost(0, 24), 11);
  }
  // A default pair of the same slot neither reads nor spoils the cache.
  EXPECT_EQ(c.GetConnectionCost(51, 36), 1051);
  // Still right because the bitmap sends a default pair to the default costs before the cache is
  // looked at.
  EXPECT_EQ(c.GetConnectionCost(34, 32), 33);
  EXPECT_EQ(c.GetConnectionCost(51, 36), 1051);
  // Emptying the cache changes no answer.
  c.InitializeCache();
  EXPECT_EQ(c.GetConnectionCost(34, 32), 33);
  EXPECT_EQ(c.GetConnectionCost(0, 24), 11);
}

// Both ids need their own check. The pair (0, 5) has index 0 * 5 + 5 = 5, the same as (1, 0), so
// without a limit on r it would get another pair's answer.
TEST_F(ConnectorTest, IdsPastTheTableCostTheMost) {
  MatrixSource s = Source(5, {{4, 4, 3}});
  CompressedConnector c;
  Load(&c, Write(s));
  ASSERT_TRUE(c.loaded());
  const std::pair<uint16_t, uint16_t> outside[] = {{5, 0}, {0, 5}, {5, 5}, {6, 1}, {65535, 65535}};
  for (const auto& [l, r] : outside) {
    EXPECT_EQ(c.GetConnectionCost(l, r), 65535) << l << ", " << r;
  }
  EXPECT_EQ(c.GetConnectionCost(4, 4), 3);
}

TEST_F(ConnectorTest, LoadReportsTheTables) {
  MatrixOptions options;
  options.build_time = 1300000000;
  MatrixSource s = Source(3, {{0, 1, 100}, {2, 2, 5}});
  std::string path = Write(s, options);
  CompressedConnector c;
  std::string log = Load(&c, path);
  time_t stamp = 1300000000;
  std::ostringstream hash_line;
  std::string image, error;
  // The same source and options give the same bytes as the file, so the hash size can be worked
  // out from the image: all the other fields of this matrix add up to 42 bytes.
  ASSERT_TRUE(dictc::BuildMatrixImage(s, options, &image, &error));
  // The hash size is what stands between the bitmap and the cost count.
  size_t hash_size = image.size() - (12 + 4 + 6 + 4 + 4 + 4 + 4 + 4);
  // The text from ctime already ends in a newline, so the build time line adds none. Both sides
  // use local time, which makes the comparison independent of the time zone.
  EXPECT_EQ(log, "[dict] Dic filename: " + path + "\n" +
                     "[dict] Magic number: 0x3158544d\n"
                     "[dict] Build time: " + std::ctime(&stamp) +
                     "[dict] Defalt_size :3\n"
                     "[dict] bitmap_size: 1\n"
                     "[dict] mph size: " + std::to_string(hash_size) + "\n" +
                     "[dict] undefault_size: 2\n");
}

TEST_F(ConnectorTest, UnloadedConnectorCostsTheMost) {
  CompressedConnector c;
  EXPECT_FALSE(c.loaded());
  EXPECT_EQ(c.GetConnectionCost(0, 0), 65535);
  // Without a mapped file there is nothing to prefetch, and the call must simply return.
  c.PrefetchData();

  // A file that cannot be opened is left without any message, not even its name; the name is
  // printed only after the header has been read.
  std::string log = Load(&c, dir_ + "/none.bin");
  EXPECT_EQ(log, "");
  EXPECT_FALSE(c.loaded());
  EXPECT_EQ(c.GetConnectionCost(0, 0), 65535);
}

TEST_F(ConnectorTest, WrongMagicLeavesItUnloaded) {
  MatrixOptions options;
  // Flipping one bit is enough, since the magic is compared as a whole.
  options.magic = kMatrixMagic ^ 1;
  MatrixSource s = Source(3, {{0, 1, 100}});
  std::string path = Write(s, options);
  CompressedConnector c;
  std::string log = Load(&c, path);
  EXPECT_EQ(log, "[dict] Dic filename: " + path + "\n[Error] Dict version match failed!\n");
  EXPECT_FALSE(c.loaded());
  EXPECT_EQ(c.GetConnectionCost(0, 1), 65535);
  EXPECT_EQ(c.GetConnectionCost(1, 1), 65535);

  // The right file loads afterwards.
  Load(&c, Write(s, MatrixOptions(), "good.bin"));
  // The refused file never set the loaded flag, which would have turned this second Load into a
  // no-op.
  EXPECT_TRUE(c.loaded());
  EXPECT_EQ(c.GetConnectionCost(0, 1), 100);
}

// Every cut of a good file falls inside a table whose count says more.
TEST_F(ConnectorTest, TruncatedFilesAreRefused) {
  MatrixSource s = Source(5, {{0, 1, 100}, {4, 4, 3}, {2, 0, 9}});
  std::string good = Write(s);
  const uintmax_t size = std::filesystem::file_size(good);
  // Cuts below 12 bytes fail on reading the header, longer ones in ReadTables. The costs end the
  // file, so even the loss of the last byte is noticed.
  for (uintmax_t cut = 0; cut < size; ++cut) {
    std::string path = dir_ + "/cut.bin";
    std::filesystem::copy_file(good, path, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file(path, cut);
    CompressedConnector c;
    std::string log = Load(&c, path);
    EXPECT_FALSE(c.loaded()) << cut;
    EXPECT_NE(log.find("[Error] Dict file damaged: " + path + "\n"), std::string::npos)
        << cut << ": " << log;
    EXPECT_EQ(c.GetConnectionCost(0, 1), 65535) << cut;
    EXPECT_EQ(c.GetConnectionCost(1, 1), 65535) << cut;
    c.PrefetchData();
  }
}

// Counts that a writer never produces: each table's count is checked
// against what is left of the file in 64-bit arithmetic (the padding would
// make a 32-bit product that wrapped around look as if it fitted).
TEST_F(ConnectorTest, CountsBeyondTheFileAreRefused) {
  // In 32 bits 0x40000001 * 4 would wrap to 4 and 0x80000001 * 2 to 2, both of which fit the file.
  // For the bitmap, 64 ids need 64 * 64 = 4096 bits, or 128 words, so 127 is one short.
  struct Case {
    const char* name;
    uint32_t n, b, m, u;
    const char* last;  // the last count read
  } cases[] = {
      {"ids past the file", 0xffffffffu, 1, 0, 0, "Defalt_size :4294967295\n"},
      {"bitmap shorter than N x N bits", 64, 127, 0, 0, "bitmap_size: 127\n"},
      {"bitmap past the file", 4, 0x40000001u, 0, 0, "bitmap_size: 1073741825\n"},
      {"hash past the file", 4, 1, 0xfffffff0u, 0, "mph size: 4294967280\n"},
      {"costs past the file", 4, 1, 0, 0x80000001u, "undefault_size: 2147483649\n"},
  };
  for (const Case& k : cases) {
    dictc::ByteWriter w;
    w.U32(kMatrixMagic);
    w.U64(0);
    w.U32(k.n);
    // The defaults are limited to 64 so that the case with the huge id count still makes a small
    // file.
    for (uint32_t i = 0; i < std::min(k.n, 64u); ++i) w.U16(1);
    w.U32(k.b);
    w.U32(0);
    w.U32(k.m);
    w.U32(k.u);
    for (int i = 0; i < 600; ++i) w.U8(0);
    std::string path = dir_ + "/damaged.bin", error;
    ASSERT_TRUE(dictc::WriteFileBytes(path, w.data(), &error)) << error;
    CompressedConnector c;
    std::string log = Load(&c, path);
    EXPECT_FALSE(c.loaded()) << k.name;
    // The count directly before the error shows which table stopped the load; a later refusal
    // would have printed more counts in between.
    EXPECT_NE(log.find(std::string(k.last) + "[Error] Dict file damaged: " + path + "\n"),
              std::string::npos)
        << k.name << ": " << log;
    EXPECT_EQ(c.GetConnectionCost(3, 3), 65535) << k.name;
  }
}

// Where the hash region of an image lies: its u32 size, then the region.
size_t HashSizeAt(const MatrixSource& s) {
  // Header, id count, two bytes per default, bitmap word count, then the bitmap rounded up to
  // whole 32-bit words. For 40 ids that is 12 + 4 + 80 + 4 + 200 = 300, as 1600 bits take 50
  // words.
  return 12 + 4 + 2 * size_t{s.num_ids} + 4 + 4 * ((size_t{s.num_ids} * s.num_ids + 31) / 32);
}

uint32_t U32At(const std::string& image, size_t at) {
  uint32_t v = 0;
  // Little-endian, read from the highest byte down. The cast keeps a byte above 0x7f from being
  // sign-extended over the others.
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(image[at + i]);
  return v;
}

void PutU32(std::string* image, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*image)[at + i] = static_cast<char>(v >> (8 * i));
}

// The pairs are distinct, so asking for more than n * n of them would loop forever.
MatrixSource RandomSource(std::mt19937* rng, uint32_t n, size_t pairs) {
  MatrixSource s = Source(n, {});
  std::map<std::pair<int, int>, bool> seen;
  while (s.costs.size() < pairs) {
    uint16_t l = (*rng)() % n, r = (*rng)() % n;
    if (seen[{l, r}]) continue;
    seen[{l, r}] = true;
    s.costs.push_back({l, r, static_cast<uint16_t>((*rng)())});
  }
  return s;
}

// Damage anywhere, and damage inside the packed hash above all: a matrix
// loads only when its hash is the one written, and every pair is answered.
TEST_F(ConnectorTest, RandomDamageNeverBreaksTheConnector) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 rng(20240607);
  const MatrixSource s = RandomSource(&rng, 40, 72);
  std::string good, error;
  ASSERT_TRUE(dictc::BuildMatrixImage(s, MatrixOptions(), &good, &error)) << error;
  const size_t hash_at = HashSizeAt(s) + 4;
  const size_t hash_size = U32At(good, HashSizeAt(s));
  ASSERT_GT(hash_size, 12u);
  const std::string path = dir_ + "/damaged.bin";
  for (int round = 0; round < 400; ++round) {
    std::string bytes = good;
    const int changes = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < changes; ++i) {
      // Even rounds aim at the hash region, which is a small target in the whole file; odd rounds
      // hit any byte.
      const size_t at = round % 2 == 0 ? hash_at + rng() % hash_size : rng() % bytes.size();
      bytes[at] = static_cast<char>(rng());
    }
    // Rounds 1, 17, 33 and so on are cut short as well, possibly to nothing.
    if (round % 16 == 1) bytes.resize(rng() % bytes.size());
    ASSERT_TRUE(dictc::WriteFileBytes(path, bytes, &error)) << error;
    CompressedConnector c;
    Load(&c, path);
    // A random byte can equal the one it replaces, so the region is compared instead of assuming
    // that it changed.
    const bool hash_changed = bytes.size() < hash_at + hash_size ||
                              bytes.compare(hash_at, hash_size, good, hash_at, hash_size) != 0;
    if (hash_changed) {
      EXPECT_FALSE(c.loaded()) << round;
    }
    // Damage outside the hash may go unnoticed, as in a changed cost, so no value is expected
    // here. The lookups only have to return, including for the id just past the end.
    for (uint32_t l = 0; l <= s.num_ids; ++l) {
      for (uint32_t r = 0; r <= s.num_ids; ++r) c.GetConnectionCost(uint16_t(l), uint16_t(r));
    }
  }
}

// Packed hashes that search outside themselves, each sealed again after
// the change: the header values are checked against the region's size.
TEST_F(ConnectorTest, HashHeaderValuesAreCheckedAgainstItsSize) {
  std::mt19937 rng(11);
  const MatrixSource s = RandomSource(&rng, 30, 60);
  std::string good, error;
  ASSERT_TRUE(dictc::BuildMatrixImage(s, MatrixOptions(), &good, &error)) << error;
  const size_t size_at = HashSizeAt(s);
  const std::string region = good.substr(size_at + 4, U32At(good, size_at));
  // The seal follows the contents and has to come off before they are changed, because a new one
  // is computed for each altered version.
  const std::string packed = region.substr(0, region.size() - regionseal::kSealSize);
  const uint32_t r = U32At(packed, 12);
  const uint32_t ranks = U32At(packed, 16);
  // Five 32-bit fields and the rank entries come before b, hence 20 + 4 * ranks; the 2-bit values
  // of g start one byte later, four to a byte.
  const size_t b_at = 20 + 4 * size_t{ranks};
  // The packed hash without its padding.
  const size_t used = b_at + 1 + (3 * size_t{r} + 3) / 4;
  ASSERT_LE(used, packed.size());
  // Puts another region in the place of the good one. The four zero bytes hold room for the size
  // that PutU32 writes once it is known, and the tail is found with the old size so that the cost
  // table stays as it was. Sealing again matters: with a stale seal the load would stop there and
  // the header checks would not be reached.
  auto with = [&](const std::string& contents, bool seal = true) {
    std::string region = seal ? regionseal::Seal(contents, kMatrixHashSealMagic) : contents;
    std::string image = good.substr(0, size_at) + std::string(4, '\0') + region +
                        good.substr(size_at + 4 + U32At(good, size_at));
    PutU32(&image, size_at, static_cast<uint32_t>(region.size()));
    return image;
  };
  auto patched = [&](size_t at, uint32_t v) {
    std::string p = packed;
    PutU32(&p, at, v);
    return with(p);
  };
  std::string wide_b = packed;
  wide_b[b_at] = 32;
  std::string narrow_b = packed;
  // Without a shift every vertex up to 3r - 1 is its own rank index, more than the table has
  // entries.
  narrow_b[b_at] = 0;
  std::string dirty = packed;
  if (used < dirty.size()) dirty[dirty.size() - 1] = 1;
  // With r at 0x60000000, 3r is 0x120000000, which in 32 bits would wrap to 0x20000000. Nine extra
  // zero bytes are too many for any used length, since rounding up to 8 adds at most 7.
  const struct {
    const char* what;
    std::string image;
  } kCases[] = {
      {"no seal", with(packed.substr(0, used), false)},
      {"another algorithm", patched(0, 0)},
      {"another hash function", patched(4, 1)},
      {"r of 0", patched(12, 0)},
      {"r larger than g", patched(12, r + 8)},
      {"3r past 32 bits", patched(12, 0x60000000u)},
      {"no rank table", patched(16, 0)},
      {"rank table larger than the region", patched(16, ranks + 1000)},
      {"shift of 32", with(wide_b)},
      {"shift too small for the rank table", with(narrow_b)},
      {"g cut short", with(packed.substr(0, packed.size() - 8))},
      {"g longer than 3r values", with(packed.substr(0, used) + std::string(9, '\0'))},
      {"padding that is not zero", with(dirty)},
  };
  for (const auto& k : kCases) {
    const std::string path = dir_ + "/bad.bin";
    ASSERT_TRUE(dictc::WriteFileBytes(path, k.image, &error)) << error;
    CompressedConnector c;
    const std::string log = Load(&c, path);
    EXPECT_FALSE(c.loaded()) << k.what;
    EXPECT_NE(log.find("[Error] Dict file damaged: " + path), std::string::npos) << k.what;
    for (uint32_t l = 0; l < s.num_ids; ++l) {
      for (uint32_t rr = 0; rr < s.num_ids; ++rr) {
        // A refused hash takes the whole matrix with it: pairs with only a default cost also
        // answer 65535.
        ASSERT_EQ(c.GetConnectionCost(uint16_t(l), uint16_t(rr)), 65535) << k.what;
      }
    }
  }
  // Sealed again unchanged, it loads and answers.
  const std::string path = dir_ + "/again.bin";
  // The control for the cases above: the same rebuilding with unchanged contents must load, so
  // their refusals come from the changed values and not from the way the image was put together.
  ASSERT_TRUE(dictc::WriteFileBytes(path, with(packed), &error)) << error;
  CompressedConnector c;
  Load(&c, path);
  ASSERT_TRUE(c.loaded());
  ExpectAllCosts(c, s);
}

TEST_F(ConnectorTest, SecondLoadKeepsTheFirstMatrix) {
  CompressedConnector c;
  Load(&c, Write(Source(2, {{0, 0, 1}}), MatrixOptions(), "a.bin"));
  // Load returns before opening anything when a matrix is loaded, which is why the log is empty
  // and the cost stays 1 instead of 2.
  std::string log = Load(&c, Write(Source(2, {{0, 0, 2}}), MatrixOptions(), "b.bin"));
  EXPECT_EQ(log, "");
  EXPECT_EQ(c.GetConnectionCost(0, 0), 1);
}

TEST_F(ConnectorTest, HolderForwards) {
  MatrixSource s = Source(3, {{1, 2, 77}});
  ConnectorHolder h;
  ConnectorInterface* c = &h;
  // The holder has its connector from construction on, so a lookup before Load gets the unloaded
  // answer.
  EXPECT_EQ(c->GetConnectionCost(1, 2), 65535);
  Load(c, Write(s));
  c->PrefetchData();
  ExpectAllCosts(*c, s);
}

TEST_F(ConnectorTest, CompiledFromText) {
  std::string text = dir_ + "/matrix.txt";
  // A line with * sets the default of every left id and a later one overrides a single id. The
  // remaining lines are left id, right id and cost, and # starts a comment.
  std::ofstream(text) << "ids 3\n"
                         "default * 50\n"
                         "default 2 60\n"
                         "0 2 5   # explicit below the default\n"
                         "2 1 70\n";
  std::string out = dir_ + "/matrix.bin";
  std::ostringstream o, e;
  ASSERT_EQ(dictc::RunDictc({"matrix", text, out}, o, e), 0) << e.str();
  CompressedConnector c;
  Load(&c, out);
  ASSERT_TRUE(c.loaded());
  // Rows are left ids and columns right ids: row 2 has its own default of 60 with the explicit 70
  // in the middle, row 0 the shared 50 with the explicit 5 at the end.
  const uint16_t want[3][3] = {{50, 50, 5}, {50, 50, 50}, {60, 70, 60}};
  for (uint16_t l = 0; l < 3; ++l) {
    for (uint16_t r = 0; r < 3; ++r) EXPECT_EQ(c.GetConnectionCost(l, r), want[l][r]) << l << r;
  }
}

}  // namespace
