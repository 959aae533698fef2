#include "ime/dict/darts_sub_dictionary.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>

#include "ime/base/code_converter.h"
#include "ime/base/word.h"
#include "ime/dict/dictionary_utility.h"
#include "ime/dict/pos_mapper.h"
#include "ime/dict/sub_dictionary_format.h"

using subdictformat::ByteCursor;

namespace {

// Each predictive entry is decoded here and copied into a pooled word.
Word g_scratch;

// Two 32-bit fields per unit: base (signed), check.
constexpr size_t kUnitBytes = 8;
// A node's children lie at base + 1 + byte, its value at base.
constexpr int64_t kChildSpan = 256;

std::string ToMultibyte(const std::string& utf8) {
  return DictionaryUtility::wcstombs_string(CodeConverter::UTF8ToWide(utf8));
}

std::string ToUTF8(const std::string& multibyte) {
  return CodeConverter::WideToUTF8(DictionaryUtility::mbstowcs_string(multibyte));
}

}  // namespace

SubDictionary_Darts::~SubDictionary_Darts() {
  if (array_) array_->clear();
}

SubDictionary_Darts* SubDictionary_Darts::GetSubDictionary(const char* path) {
  std::unique_ptr<MMFile> file;
  if (!subdictformat::OpenFile(path, subdictformat::kDartsMagic, false, &file)) return nullptr;
  std::unique_ptr<SubDictionary_Darts> dict(new SubDictionary_Darts());
  dict->file_ = std::move(file);
  if (!dict->Parse()) {
    subdictformat::ReportDamaged(path);
    return nullptr;
  }
  return dict.release();
}

bool SubDictionary_Darts::Parse() {
  const unsigned char* begin = reinterpret_cast<const unsigned char*>(file_->begin());
  ByteCursor c(begin, begin + file_->size());
  const unsigned char* image;
  if (!head_.Read(&c, subdictformat::kDartsMagic) || !c.U32(&entry_count_) || !c.U32(&term_count_) ||
      !c.Take(uint64_t{term_count_} * 4, &term_offsets_) || !c.U32(&term_area_size_) ||
      !c.Take(term_area_size_, &term_area_) || !c.U32(&unused_before_array_) ||
      !c.U32(&array_size_) || !c.U32(&image_size_) ||
      uint64_t{array_size_} * kUnitBytes > image_size_ || !c.Take(image_size_, &image) ||
      !c.U32(&unused_after_array_)) {
    return false;
  }
  utf8_name_ = ToUTF8(head_.name.get());
  records_ = c.pos();
  records_size_ = c.remaining();

  if (array_size_ == 0) return true;  // no keys
  const int32_t* units = reinterpret_cast<const int32_t*>(image);
  if (reinterpret_cast<uintptr_t>(image) % alignof(int32_t) != 0) {
    aligned_.resize(size_t{array_size_} * 2);
    std::memcpy(aligned_.data(), image, size_t{array_size_} * kUnitBytes);
    units = aligned_.data();
  }
  if (!UnitsAreSafe(units, array_size_, &node_count_)) return false;
  array_.reset(new Darts::DoubleArray());
  array_->clear();
  array_->set_array(const_cast<int32_t*>(units), array_size_);
  return true;
}

// The searches read base[0], and for every node they reach with base b the
// units b to b + 256; a unit with a negative base holds a value and is only
// reached as the value of its own node, so its check names itself. Every
// node reached from the root, and every value, must be reached once only:
// the array is then a tree, and a walk below any node ends.
bool SubDictionary_Darts::UnitsAreSafe(const int32_t* units, size_t count, size_t* nodes) {
  const int64_t n = static_cast<int64_t>(count);
  if (n <= kChildSpan || units[0] < 0) return false;
  for (int64_t i = 0; i < n; ++i) {
    const int32_t base = units[2 * i];
    const uint32_t check = static_cast<uint32_t>(units[2 * i + 1]);
    if (base >= 0) {
      if (base + kChildSpan >= n) return false;
    } else if (base == INT32_MIN || check != static_cast<uint64_t>(i)) {
      return false;
    }
  }
  auto base_of = [units](size_t i) { return units[2 * i]; };
  auto check_of = [units](size_t i) { return static_cast<uint32_t>(units[2 * i + 1]); };
  // The children of a node with base b are the units b + 1 to b + 256 whose
  // check is b: listed here by b once, so that the walk below costs one
  // step per unit rather than 256 per node.
  std::vector<uint32_t> first(count + 1, 0);
  auto child_of = [&](size_t i) {
    const uint32_t b = check_of(i);
    return b < count && i > b && i - b <= static_cast<size_t>(kChildSpan);
  };
  for (size_t i = 1; i < count; ++i) {
    if (child_of(i)) ++first[check_of(i) + 1];
  }
  for (size_t b = 0; b < count; ++b) first[b + 1] += first[b];
  std::vector<uint32_t> children(first[count]);
  std::vector<uint32_t> next(first.begin(), first.end() - 1);
  for (size_t i = 1; i < count; ++i) {
    if (child_of(i)) children[next[check_of(i)]++] = static_cast<uint32_t>(i);
  }
  std::vector<bool> reached(count, false);
  std::vector<size_t> pending(1, 0);
  reached[0] = true;
  *nodes = 1;
  while (!pending.empty()) {
    // Every node reached has a base of 0 or more (a value's check names
    // itself, so it is never a child), and base + 256 is inside the units.
    const size_t base = static_cast<size_t>(base_of(pending.back()));
    pending.pop_back();
    if (base_of(base) < 0 && check_of(base) == base) {
      if (reached[base]) return false;
      reached[base] = true;
    }
    for (uint32_t k = first[base]; k < first[base + 1]; ++k) {
      const size_t child = children[k];
      if (reached[child]) return false;
      reached[child] = true;
      ++*nodes;
      pending.push_back(child);
    }
  }
  return true;
}

bool SubDictionary_Darts::TermRecord(unsigned id, uint32_t* frequency, const char** text) const {
  *frequency = 0;
  *text = nullptr;
  if (!subdictformat::IsValidTermId(id)) return false;
  const uint32_t index = id & subdictformat::kTermIndexMask;
  if (index >= term_count_) return false;
  const uint32_t offset = ByteCursor::LoadLE(term_offsets_ + size_t{index} * 4, 4);
  if (offset >= term_area_size_) return false;
  const unsigned char* p = term_area_ + offset;
  const size_t room = term_area_size_ - offset;
  const unsigned b0 = p[0];
  uint32_t f;
  size_t prefix;
  if (b0 < 0x80) {
    f = b0;
    prefix = 1;
  } else if (b0 < 0xC0) {
    prefix = 2;
    if (room < prefix) return false;
    f = (b0 & 0x3Fu) << 8 | p[1];
  } else if (b0 < 0xE0) {
    prefix = 3;
    if (room < prefix) return false;
    f = (b0 & 0x1Fu) << 16 | uint32_t{p[1]} << 8 | p[2];
  } else if (b0 < 0xF0) {
    prefix = 4;
    if (room < prefix) return false;
    f = ((b0 & 0x0Fu) << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]) << 4;
  } else {
    return false;  // no text
  }
  if (std::memchr(p + prefix, '\0', room - prefix) == nullptr) return false;
  *frequency = f;
  *text = reinterpret_cast<const char*>(p + prefix);
  return true;
}

const char* SubDictionary_Darts::Term(unsigned id) const {
  uint32_t frequency;
  const char* text;
  return TermRecord(id, &frequency, &text) ? text : nullptr;
}

unsigned SubDictionary_Darts::TermFreq(unsigned id) const {
  uint32_t frequency;
  const char* text;
  return TermRecord(id, &frequency, &text) ? frequency : 0;
}

bool SubDictionary_Darts::Record(int value, const unsigned char** entries,
                                 uint32_t* count) const {
  if (value < 0 || static_cast<size_t>(value) >= records_size_) return false;
  ByteCursor c(records_ + value, records_ + records_size_);
  uint32_t stored;
  if (!c.U32(&stored)) return false;
  const size_t fit = c.remaining() / 8;
  *count = stored < fit ? stored : static_cast<uint32_t>(fit);
  *entries = c.pos();
  return *count > 0;
}

SubDictionary_Darts::Entry SubDictionary_Darts::EntryAt(const unsigned char* entries,
                                                        uint32_t i) {
  const unsigned char* p = entries + size_t{i} * 8;
  return Entry{ByteCursor::LoadLE(p, 4), ByteCursor::LoadLE(p + 4, 4)};
}

bool SubDictionary_Darts::FillWord(const Entry& entry, Word* word, uint32_t* frequency) const {
  const char* text;
  if (!TermRecord(entry.termId, frequency, &text)) return false;
  word->Initialize();
  word->surface = ToUTF8(text);
  // An empty surface would let a conversion drop the reading's text: such
  // an entry makes no word.
  if (word->surface.empty()) return false;
  word->description = utf8_name_;
  word->subDictId = head_.id;
  return true;
}

void SubDictionary_Darts::Load(const char* /*path*/) {}

void SubDictionary_Darts::LookupExact(const std::string& key, std::vector<Word*>& out,
                                      unsigned /*limit*/) const {
  if (!array_ || key.empty()) return;
  const std::string mb = ToMultibyte(key);
  if (mb.empty()) return;
  const int value = array_->exactMatchSearch<int>(mb.data(), mb.size());
  const unsigned char* entries;
  uint32_t count;
  if (!Record(value, &entries, &count)) return;
  for (uint32_t i = 0; i < count; ++i) {
    const Entry e = EntryAt(entries, i);
    uint32_t frequency;
    if (!FillWord(e, &g_scratch, &frequency)) continue;
    g_scratch.reading = key;
    g_scratch.partCount = 0;
    g_scratch.termProperty = (e.attribute & subdictformat::kDetailClassMask) +
                             POSMapper::GetIdFromLegacy(e.attribute & subdictformat::kLegacyPosMask);
    Word* word = Word::NewWord();
    if (word == nullptr) return;
    *word = g_scratch;
    out.push_back(word);
  }
}

void SubDictionary_Darts::LookupPrefix(const std::string& key, std::vector<Word*>& out,
                                       unsigned limit) const {
  if (!array_ || key.empty() || limit == 0) return;
  const std::string mb = ToMultibyte(key);
  if (mb.empty()) return;
  // No more prefixes than bytes of the key, plus the empty one.
  const size_t room = limit < mb.size() + 1 ? limit : mb.size() + 1;
  std::vector<Darts::DoubleArray::result_pair_type> matches(room);
  size_t found = array_->commonPrefixSearch(mb.data(), matches.data(), room, mb.size());
  if (found > room) found = room;
  for (size_t m = 0; m < found; ++m) {
    const unsigned char* entries;
    uint32_t count;
    if (!Record(matches[m].value, &entries, &count)) continue;
    const std::string reading = ToUTF8(mb.substr(0, matches[m].length));
    for (uint32_t i = 0; i < count; ++i) {
      const Entry e = EntryAt(entries, i);
      if (subdictformat::IsSkippedDetailClass(e.attribute)) continue;
      uint32_t frequency;
      if (!FillWord(e, &g_scratch, &frequency)) continue;
      Word& w = g_scratch;
      w.reading = reading;
      w.partCount = 1;
      w.cost = subdictformat::PrefixCost(frequency);
      w.partIds.push_back(
          POSMapper::GetIdFromLegacy(e.attribute & subdictformat::kLegacyPosMask));
      w.lid = w.partIds.front();
      w.rid = w.partIds.back();
      w.termProperty = e.attribute & subdictformat::kDetailClassMask;
      Word* word = Word::NewWord();
      if (word == nullptr) return;
      *word = w;
      out.push_back(word);
    }
  }
}

void SubDictionary_Darts::LookupPredictive(const std::string& key, std::vector<Word*>& out,
                                           unsigned limit, unsigned /*maxKeys*/) const {
  if (!array_ || key.empty()) return;
  const std::string mb = ToMultibyte(key);
  if (mb.empty()) return;

  // Adds the entries of frequency other than 0 of the record at value; with
  // bounded, only while out holds fewer than limit words. text() spells the
  // completed key.
  auto add = [&](const auto& text, int value, bool bounded) {
    const unsigned char* entries;
    uint32_t count;
    if (!Record(value, &entries, &count)) return true;
    std::string reading;
    bool spelled = false;
    for (uint32_t i = 0; i < count; ++i) {
      if (bounded && out.size() >= limit) return true;
      const Entry e = EntryAt(entries, i);
      uint32_t frequency;
      if (!FillWord(e, &g_scratch, &frequency) || frequency == 0) continue;
      if (!spelled) {
        reading = DictionaryUtility::HiraToRoma(ToUTF8(text()));
        spelled = true;
      }
      Word& w = g_scratch;
      w.reading = reading;
      w.partCount = 0;
      w.cost = subdictformat::PredictiveCost(frequency);
      w.termProperty =
          (e.attribute & subdictformat::kDetailClassMask) +
          POSMapper::GetIdFromLegacy(e.attribute & subdictformat::kLegacyPosMask);
      Word* word = Word::NewWord();
      if (word == nullptr) return false;
      *word = w;
      out.push_back(word);
    }
    return true;
  };

  size_t node = 0;
  size_t walked = 0;
  const int own = array_->traverse(mb.data(), node, walked, mb.size());
  if (own == -2) return;
  if (own >= 0 && !add([&] { return mb; }, own, false)) return;
  // Breadth-first below the key's node. Each visited node keeps its parent
  // and its byte, so a completion is spelled only when it adds words. A
  // sound array is a tree (proved at load): no walk visits more nodes than
  // it holds.
  struct Visit {
    size_t node;
    size_t parent;  // index into visits; the key's own node has none
    char byte;
  };
  std::vector<Visit> visits;
  visits.push_back({node, 0, 0});
  auto spell = [&](size_t index) {
    std::string tail;
    for (; index != 0; index = visits[index].parent) tail.push_back(visits[index].byte);
    return mb + std::string(tail.rbegin(), tail.rend());
  };
  for (size_t front = 0; front < visits.size() && out.size() < limit; ++front) {
    for (int b = 1; b <= 255 && out.size() < limit; ++b) {
      const char byte = static_cast<char>(b);
      size_t child = visits[front].node;
      size_t pos = 0;
      const int value = array_->traverse(&byte, child, pos, 1);
      if (value == -2) continue;
      if (visits.size() > node_count_) return;
      visits.push_back({child, front, byte});
      const size_t at = visits.size() - 1;
      if (value >= 0 && !add([&] { return spell(at); }, value, true)) return;
    }
  }
}

void SubDictionary_Darts::LookupReverse(const std::string& /*text*/, std::vector<Word*>& /*out*/,
                                        unsigned /*limit*/) const {}

void SubDictionary_Darts::PrefetchData() const {
  if (file_) file_->Prefetch();
}
