/*
 * Decides whether a segment boundary lies between two neighbouring words, and whether they merge
 * into one basic word, from the ids on their touching sides. A boundary query passes from
 * SegmenterHolder through its cache to InternalSegmenter, which looks the pair up in a table of id
 * ranges; a merge query skips the cache and goes to fixed comparisons. Word::IsSingleBunsetsu puts
 * the boundary question to the parts of a compound, through whichever segmenter the factory
 * returns. A boundary query can write the cache even though the method is const.
 */
#include "ime/converter/segmenter.h"

#include <cstring>
#include <initializer_list>
#include <vector>

#include "ime/base/word.h"

namespace {

struct IdRange {
  // Both ends belong to the range, so {41, 41} is a single id.
  int lo;
  int hi;
};

bool InRanges(std::initializer_list<IdRange> ranges, int id) {
  for (const IdRange& r : ranges) {
    if (id >= r.lo && id <= r.hi) {
      return true;
    }
  }
  return false;
}

// One row of the boundary rules: for rids in `rids`, the pairs whose lid is
// in `lids` answer `listed`, every other lid the opposite.
struct BoundaryRow {
  // An initializer_list only refers to its ranges. Those of the table live as long as the table
  // because the rows are brace-initialized in place; a row filled from a local list would be left
  // pointing at dead storage.
  std::initializer_list<IdRange> rids;
  bool listed;
  std::initializer_list<IdRange> lids;
};

constexpr bool kBoundary = true;
constexpr bool kNoBoundary = false;

// The rid ranges of the rows do not overlap and together cover 0 to 773, so each known rid has
// exactly one row; keep that when splitting or adding ranges. Rid 1 falls in a row that lists 41
// as kNoBoundary, so 41 joins it and 300, not listed, starts a segment. For rid 300 the listed
// lids are the boundaries, so lid 1 joins.
const BoundaryRow kBoundaryRows[] = {
    {{{0, 0}, {410, 410}, {574, 574}, {576, 577}, {579, 579}},
     kBoundary,
     {{0, 773}}},
    {{{1, 143}, {489, 572}},
     kNoBoundary,
     {{41, 41}, {97, 98}, {117, 143}, {190, 203}, {419, 419}, {426, 426},
      {435, 445}, {466, 466}, {475, 475}, {479, 479}, {485, 485}, {489, 543},
      {580, 772}}},
    {{{144, 408}},
     kBoundary,
     {{0, 0}, {144, 189}, {204, 418}, {420, 425}, {427, 434}, {446, 465},
      {467, 474}, {476, 478}, {480, 484}, {486, 488}, {544, 579}, {773, 773}}},
    {{{409, 409}, {413, 415}, {417, 418}, {575, 575}, {578, 578}, {773, 773}},
     kNoBoundary,
     {{41, 41}, {97, 98}, {117, 143}, {419, 419}, {426, 426}, {435, 445},
      {466, 466}, {473, 473}, {475, 475}, {479, 479}, {485, 485}, {489, 543},
      {580, 772}}},
    {{{411, 411}, {719, 720}, {725, 728}, {734, 734}, {743, 746}, {752, 752}},
     kNoBoundary,
     {{41, 41}, {97, 98}, {117, 143}, {190, 203}, {419, 419}, {426, 426},
      {435, 445}, {466, 466}, {473, 473}, {475, 475}, {479, 479}, {485, 485},
      {580, 772}}},
    {{{412, 412}},
     kNoBoundary,
     {{41, 41}, {97, 98}, {117, 143}, {190, 203}, {419, 419}, {426, 426},
      {435, 445}, {466, 466}, {473, 473}, {475, 475}, {479, 479}, {485, 485},
      {489, 543}, {580, 772}}},
    {{{416, 416}},
     kBoundary,
     {{0, 0}, {410, 410}, {415, 418}, {424, 425}, {427, 434}, {457, 457},
      {574, 577}, {579, 579}}},
    {{{419, 419}, {421, 423}, {458, 460}, {464, 466}, {481, 481}, {485, 485},
      {488, 488}},
     kNoBoundary,
     {{41, 41}, {419, 419}, {426, 426}, {436, 436}, {445, 445}, {466, 466},
      {475, 475}, {479, 479}, {485, 485}, {518, 543}, {580, 646}, {655, 664},
      {678, 752}, {755, 758}, {772, 772}}},
    {{{420, 420}, {446, 455}, {486, 487}},
     kNoBoundary,
     {{41, 41}, {190, 203}, {419, 419}, {426, 426}, {436, 436}, {445, 445},
      {466, 466}, {475, 475}, {479, 479}, {485, 485}, {518, 543}, {580, 646},
      {655, 664}, {678, 752}, {755, 758}, {772, 772}}},
    {{{424, 445}},
     kNoBoundary,
     {{41, 41}, {419, 419}, {426, 426}, {436, 436}, {445, 445}, {466, 466},
      {475, 475}, {479, 479}, {485, 485}, {518, 543}, {580, 646}, {655, 664},
      {678, 772}}},
    {{{456, 457}},
     kNoBoundary,
     {{41, 41}, {419, 419}, {426, 426}, {436, 436}, {445, 445}, {466, 466},
      {469, 472}, {475, 475}, {479, 479}, {485, 485}, {518, 543}, {580, 646},
      {655, 664}, {678, 752}, {755, 758}, {772, 772}}},
    {{{461, 463}},
     kNoBoundary,
     {{41, 41}, {419, 419}, {426, 426}, {436, 436}, {445, 445}, {466, 466},
      {474, 475}, {479, 479}, {485, 485}, {518, 543}, {580, 646}, {655, 664},
      {678, 752}, {755, 758}, {772, 772}}},
    {{{467, 468}},
     kNoBoundary,
     {{41, 41}, {190, 203}, {419, 419}, {426, 426}, {436, 436}, {445, 445},
      {466, 466}, {485, 485}, {518, 543}, {580, 646}, {655, 664}, {678, 752},
      {755, 758}, {772, 772}}},
    {{{469, 474}, {476, 480}},
     kNoBoundary,
     {{41, 41}, {419, 419}, {426, 426}, {436, 436}, {445, 445}, {466, 466},
      {485, 485}, {518, 543}, {580, 646}, {655, 664}, {678, 752}, {755, 758},
      {772, 772}}},
    {{{475, 475}},
     kNoBoundary,
     {{41, 41}, {419, 419}, {426, 426}, {436, 436}, {445, 445}, {466, 466},
      {479, 479}, {485, 485}, {518, 543}, {580, 646}, {655, 664}, {678, 752},
      {755, 758}, {772, 772}}},
    {{{482, 482}},
     kNoBoundary,
     {{41, 41}, {419, 419}, {426, 426}, {436, 436}, {445, 445}, {466, 466},
      {475, 475}, {479, 480}, {485, 485}, {518, 543}, {580, 646}, {655, 664},
      {678, 752}, {755, 758}, {772, 772}}},
    {{{483, 483}},
     kNoBoundary,
     {{41, 41}, {419, 419}, {426, 426}, {436, 436}, {445, 445}, {466, 466},
      {475, 475}, {479, 480}, {483, 483}, {485, 485}, {518, 543}, {580, 646},
      {655, 664}, {678, 752}, {755, 758}, {772, 772}}},
    {{{484, 484}},
     kNoBoundary,
     {{41, 41}, {419, 419}, {426, 426}, {436, 436}, {445, 445}, {466, 466},
      {475, 475}, {479, 480}, {483, 485}, {518, 543}, {580, 646}, {655, 664},
      {678, 752}, {755, 758}, {772, 772}}},
    {{{573, 573}},
     kNoBoundary,
     {{41, 41}, {97, 98}, {117, 143}, {419, 419}, {426, 426}, {435, 445},
      {466, 466}, {473, 473}, {475, 475}, {479, 479}, {485, 485}, {489, 543},
      {573, 573}, {580, 772}}},
    {{{580, 601}, {609, 716}},
     kNoBoundary,
     {{41, 41}, {97, 98}, {117, 143}, {419, 419}, {426, 426}, {435, 445},
      {466, 466}, {475, 475}, {479, 479}, {485, 485}, {489, 543}, {580, 772}}},
    {{{602, 608}},
     kNoBoundary,
     {{41, 41}, {97, 98}, {117, 143}, {426, 426}, {435, 445}, {475, 475},
      {479, 479}, {489, 543}, {580, 772}}},
    {{{717, 718}, {721, 724}, {729, 733}, {735, 736}, {738, 742}, {748, 751},
      {753, 758}, {771, 771}},
     kNoBoundary,
     {{41, 41}, {97, 98}, {117, 143}, {419, 419}, {426, 426}, {435, 445},
      {466, 466}, {473, 473}, {475, 475}, {479, 479}, {485, 485}, {580, 772}}},
    {{{737, 737}, {747, 747}, {772, 772}},
     kNoBoundary,
     {{41, 41}, {97, 98}, {117, 143}, {190, 203}, {580, 772}}},
    {{{759, 760}, {762, 764}, {767, 767}, {770, 770}},
     kNoBoundary,
     {{1, 143}, {419, 419}, {426, 426}, {435, 445}, {466, 466}, {473, 473},
      {475, 475}, {479, 479}, {485, 485}, {580, 772}}},
    {{{761, 761}, {765, 766}},
     kNoBoundary,
     {{1, 143}, {190, 203}, {419, 419}, {426, 426}, {435, 445}, {466, 466},
      {473, 473}, {475, 475}, {479, 479}, {485, 485}, {580, 772}}},
    {{{768, 769}},
     kNoBoundary,
     {{1, 143}, {190, 203}, {580, 772}}},
};

bool IsKnownId(int id) { return id >= 0 && id < InternalSegmenter::kLSize; }

}  // namespace

bool InternalSegmenter::IsBoundary(int rid, int lid) const {
  // Must come before the table: an unknown lid is in no list, which in a kBoundary row would mean
  // joined.
  if (!IsKnownId(rid) || !IsKnownId(lid)) {
    return true;
  }
  // A sentinel on either side.
  if (rid == 0 || lid == 0) {
    return true;
  }
  for (const BoundaryRow& row : kBoundaryRows) {
    if (InRanges(row.rids, rid)) {
      return InRanges(row.lids, lid) ? row.listed : !row.listed;
    }
  }
  // Reached by no known rid while the rows cover the whole range; a gap in the table would come
  // out as a boundary.
  return true;
}

// Direction matters: 486 before 478 merges, 478 before 486 does not. The answer is also
// independent of IsBoundary: 482 before 483 merges here although the table puts a boundary between
// them, so neither method can stand in for the other. Unknown ids need no check, as no comparison
// below accepts one.
bool InternalSegmenter::IsBasicWordMerge(int rid, int lid) const {
  if (rid == 416) return lid == 420;
  if (rid >= 461 && rid <= 463) return lid == 474;
  if (rid >= 456 && rid <= 457) return lid >= 469 && lid <= 472;
  if (rid >= 482 && rid <= 484) {
    return lid == 480 || (lid >= 482 && lid <= 484);
  }
  if (rid >= 144 && rid <= 408) return lid >= 117 && lid <= 143;
  if (rid == 486) return lid == 478;
  return false;
}

SegmenterHolder::SegmenterHolder() : impl_(new InternalSegmenter) {
  // Sets the keys to 0xffffffff, above the largest real key of 773 * 774 + 773 = 599075, so an
  // unused slot never matches and its zero value is never taken for an answer.
  memset(cache_keys_, 0xff, sizeof(cache_keys_));
  memset(cache_values_, 0, sizeof(cache_values_));
}

SegmenterHolder::~SegmenterHolder() { delete impl_; }

bool SegmenterHolder::IsBoundary(int rid, int lid) const {
  // Unknown ids would alias the key of a known pair; they bypass the cache.
  if (!IsKnownId(rid) || !IsKnownId(lid)) {
    return impl_->IsBoundary(rid, lid);
  }
  // Unique for each known pair because lid is below 774. The pair (1, 41) gives 815 and slot 47;
  // (1, 297) gives 1071 and also slot 47, so the full key is stored and compared.
  const uint32_t key =
      static_cast<uint32_t>(rid) * InternalSegmenter::kRSize +
      static_cast<uint32_t>(lid);
  const uint32_t slot = key % kCacheSize;
  if (cache_keys_[slot] == key) {
    return cache_values_[slot] != 0;
  }
  const bool answer = impl_->IsBoundary(rid, lid);
  // Key and value change together. Stored answers do not go stale, as the rules behind them have
  // no state.
  cache_keys_[slot] = key;
  cache_values_[slot] = answer ? 1 : 0;
  return answer;
}

bool SegmenterHolder::IsBasicWordMerge(int rid, int lid) const {
  return impl_->IsBasicWordMerge(rid, lid);
}

// Word's own question, answered by the factory's segmenter.
bool Word::IsSingleBunsetsu() const {
  if (partCount == 1) {
    return true;
  }
  std::vector<Word*> parts;
  Expand(parts);
  bool single = true;
  SegmenterInterface* segmenter = SegmenterFactory::GetSegmenter();
  // Tests the right id of each part against the left id of the next. For part ids 1, 41, 300 the
  // first pair joins and 41 before 300 does not, so the word is not single. Without a segmenter no
  // pair is tested and the answer is true.
  for (size_t i = 1; i < parts.size() && segmenter != nullptr; ++i) {
    if (segmenter->IsBoundary(parts[i - 1]->rid, parts[i]->lid)) {
      // Leaves by break, not return, so that the expanded parts still reach RecycleVector.
      single = false;
      break;
    }
  }
  RecycleVector(parts);
  return single;
}
