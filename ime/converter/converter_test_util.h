// Test doubles for the converter's cost components and a scope that
// installs them and cleans the pools and the converter's graph afterwards.
#ifndef IME_CONVERTER_CONVERTER_TEST_UTIL_H_
#define IME_CONVERTER_CONVERTER_TEST_UTIL_H_

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ime/base/factory.h"
#include "ime/base/kanavo_shell_properties.h"
#include "ime/base/word.h"
#include "ime/converter/connector.h"
#include "ime/converter/lattice_map.h"
#include "ime/converter/onegram.h"
#include "ime/converter/segmenter.h"
#include "ime/dict/dictionary_interface.h"

namespace converter_test {

// Costs of chosen (rid, lid) pairs; every other pair costs `fallback`.
class FakeConnector : public ConnectorInterface {
 public:
  void Load(const char*) override {}
  // The order of the pair matters: {0, 146} is BOS before a word with lid 146, while {146, 0} is a
  // word with rid 146 before EOS.
  uint16_t GetConnectionCost(unsigned short l, unsigned short r) const override {
    auto it = costs.find({l, r});
    return it == costs.end() ? fallback : it->second;
  }
  void PrefetchData() const override {}

  std::map<std::pair<unsigned short, unsigned short>, uint16_t> costs;
  // At 0 a test needs to name only the connections it wants to charge for.
  uint16_t fallback = 0;
};

class FakeOneGram : public OneGramInterface {
 public:
  void Load(const char*) override {}
  uint32_t GetOneGramValue(unsigned short id) const override {
    // An id without an entry scores 0, so path sums stay free of one-gram costs until a test sets
    // some.
    auto it = values.find(id);
    return it == values.end() ? 0 : it->second;
  }
  std::map<unsigned short, uint32_t> values;
};

// A boundary unless the rule says otherwise; never a basic-word merge
// unless `merge` says so.
class FakeSegmenter : public SegmenterInterface {
 public:
  bool IsBoundary(int rid, int lid) const override {
    // Calling an empty std::function throws, hence the test first. With no rule set, each word is
    // a segment of its own.
    return boundary ? boundary(rid, lid) : true;
  }
  bool IsBasicWordMerge(int rid, int lid) const override {
    return merge ? merge(rid, lid) : false;
  }
  std::function<bool(int, int)> boundary;
  std::function<bool(int, int)> merge;
};

// One dictionary entry; parts as in Word (empty partIds: a simple word).
struct Entry {
  std::string reading;
  std::string surface;
  // lid and rid count only for a simple word; with partIds filled, the first and last part ids
  // take their place.
  unsigned short lid = 0;
  unsigned short rid = 0;
  unsigned short cost = 0;
  std::vector<uint16_t> partIds = {};
  std::vector<uint16_t> partReadingLengths = {};
  std::vector<uint16_t> partSurfaceLengths = {};
  int subDictId = -1;
};

// Answers lookups from a list of entries, in list order per reading; every
// lookup hands out fresh pooled words.
class FakeDictionary : public DictionaryInterface {
 public:
  // Inside the parentheses entries names the parameter, which hides the member of the same name.
  explicit FakeDictionary(std::vector<Entry> entries = {}) : entries(std::move(entries)) {}
  void Load(const char*) override {}
  void LookupPredictive(const std::string& key, std::vector<Word*>& out, unsigned limit,
                        unsigned) const override {
    for (const Entry& e : entries) {
      // The null counter switches the limit off, so each entry whose reading starts with key is
      // returned. An empty key matches them all.
      if (e.reading.compare(0, key.size(), key) == 0) Append(e, out, limit, nullptr);
    }
  }
  void LookupExact(const std::string& key, std::vector<Word*>& out,
                   unsigned limit) const override {
    unsigned taken = 0;
    for (const Entry& e : entries) {
      if (e.reading == key) Append(e, out, limit, &taken);
    }
  }
  // Shortest prefix first.
  void LookupPrefix(const std::string& key, std::vector<Word*>& out,
                    unsigned limit) const override {
    for (size_t len = 1; len <= key.size(); ++len) {
      // Counted afresh for each length, so limit caps the words of one prefix and not the whole
      // lookup. For かき the byte lengths 1 to 6 are tried; か matches at 3 and かき at 6.
      unsigned taken = 0;
      for (const Entry& e : entries) {
        if (e.reading.size() == len && key.compare(0, len, e.reading) == 0) {
          Append(e, out, limit, &taken);
        }
      }
    }
  }
  void LookupReverse(const std::string& text, std::vector<Word*>& out,
                     unsigned limit) const override {
    unsigned taken = 0;
    for (const Entry& e : entries) {
      // An empty surface would match at the start of any text, so it is ruled out first. Here
      // limit covers the whole lookup.
      if (!e.surface.empty() && text.compare(0, e.surface.size(), e.surface) == 0) {
        Append(e, out, limit, &taken);
      }
    }
  }
  void PrefetchData() const override {}

  std::vector<Entry> entries;

 private:
  static void Append(const Entry& e, std::vector<Word*>& out, unsigned limit, unsigned* taken) {
    // Comes before NewWord, so a word over the limit takes nothing from the pool.
    if (taken != nullptr && *taken >= limit) return;
    Word* w = Word::NewWord();
    w->reading = e.reading;
    w->surface = e.surface;
    w->lid = e.lid;
    w->rid = e.rid;
    w->cost = e.cost;
    w->subDictId = e.subDictId;
    if (!e.partIds.empty()) {
      w->partCount = static_cast<uint16_t>(e.partIds.size());
      w->partIds = e.partIds;
      w->partReadingLengths = e.partReadingLengths;
      w->partSurfaceLengths = e.partSurfaceLengths;
      // Replaces the ids set above: a compound connects to its left by its first part and to its
      // right by its last.
      w->lid = e.partIds.front();
      w->rid = e.partIds.back();
    } else {
      // A simple word lists its lid as its one part id, while partCount stays as NewWord left it.
      w->partIds = {e.lid};
    }
    w->termProperty = 0x1000;
    out.push_back(w);
    if (taken != nullptr) ++*taken;
  }
};

// Installs the doubles for the life of the object.
class ScopedCostModel {
 public:
  ScopedCostModel() {
    // Must come before the writes below, or the destructor would restore the changed values.
    saved_properties_ = g_kanavo_shell_properties;
    g_kanavo_shell_properties.keyCorrection = 0;
    g_kanavo_shell_properties.enhancedMode = 0;
    g_kanavo_shell_properties.inputMode = 0;
    // The factories get pointers to members of this object, so it has to outlive each conversion
    // that uses them.
    DictionaryFactory::SetDictionary(&dictionary);
    ConnectorFactory::SetConnector(&connector);
    OneGramFactory::SetOneGram(&onegram);
    SegmenterFactory::SetSegmenter(&segmenter);
  }
  ~ScopedCostModel() {
    // The lattice refers to pooled words, so it is released before the pools are reset. The
    // factories are then set to null, because the doubles die with this object.
    ReleaseConverterGraph();
    Word::ResetMemory();
    ConnectorFactory::SetConnector(nullptr);
    OneGramFactory::SetOneGram(nullptr);
    SegmenterFactory::SetSegmenter(nullptr);
    DictionaryFactory::SetDictionary(nullptr);
    g_kanavo_shell_properties = saved_properties_;
  }
  // A copy's destructor would clear the factories and pools while the first object is still in
  // use.
  ScopedCostModel(const ScopedCostModel&) = delete;
  ScopedCostModel& operator=(const ScopedCostModel&) = delete;

  FakeConnector connector;
  FakeOneGram onegram;
  FakeSegmenter segmenter;
  FakeDictionary dictionary;

 private:
  KanavoShellProperties saved_properties_;
};

// A pooled word with the given fields.
inline Word* MakeWord(const std::string& surface, const std::string& reading, unsigned short lid,
                      unsigned short rid, unsigned short cost) {
  // Surface comes before reading here, the reverse of Entry. The word belongs to the pool: callers
  // don't delete it, and the pointer is good only until Word::ResetMemory, which ScopedCostModel's
  // destructor runs.
  Word* w = Word::NewWord();
  w->surface = surface;
  w->reading = reading;
  w->lid = lid;
  w->rid = rid;
  w->cost = cost;
  return w;
}

}  // namespace converter_test

#endif  // IME_CONVERTER_CONVERTER_TEST_UTIL_H_
