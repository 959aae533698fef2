/*
 * Looks up readings in the trie of one dictionary file and turns their records into pooled words
 * appended to the caller's list. The exact, prefix and predictive lookups differ in how they
 * choose reading ids and in the mode they pass; GetValue does the decoding, filtering and counting
 * for all three. A file has to be loaded before lookups can find words. All instances decode
 * through one shared scratch word, so lookups must not run at the same time on several threads.
 */
#include "ime/dict/strategy_dictionary.h"

#include "ime/base/word.h"
#include "ime/dict/dict_format.h"

// The header repeats the magic as a literal; this stops the build if the two values drift apart.
static_assert(StrategyDictionary::kVersion1_0_0 == dictformat::kMagic, "one magic");

StrategyDictionary* StrategyDictionary::g_strategydict_instance = nullptr;

namespace {

// Every record is decoded into this word before it is copied out.
Word g_scratch;

// Mode 1 takes predictive records only; every other mode takes all.
const int kPredictiveMode = 1;

}  // namespace

// A small file: its tries must carry their keys and are proved at load.
StrategyDictionary::StrategyDictionary()
    : file_(DictFile::kOffsetTable, MarisaTrie::kKeysRequired) {}

StrategyDictionary::~StrategyDictionary() {}

StrategyDictionary* StrategyDictionary::GetInstance(const char* dir) {
  // dir counts only on the call that creates the instance. After a first call with null, or a load
  // that failed, later calls return the same unloaded object, and Load has to be called on it
  // directly.
  if (g_strategydict_instance == nullptr) {
    g_strategydict_instance = new StrategyDictionary();
    if (dir != nullptr) g_strategydict_instance->Load((std::string(dir) + "/strategy.bin").c_str());
  }
  return g_strategydict_instance;
}

StrategyDictionary* StrategyDictionary::GetInstance() { return g_strategydict_instance; }

void StrategyDictionary::FreeInstance() {
  delete g_strategydict_instance;
  g_strategydict_instance = nullptr;
}

void StrategyDictionary::Load(const char* path) {
  if (file_.loaded()) return;
  file_.Load(path);
}

void StrategyDictionary::GetValue(uint32_t readingId, const std::string& reading,
                                  std::vector<Word*>& out, unsigned limit, int mode) const {
  DictFile::Cursor cursor;
  if (limit == 0 || !file_.Records(readingId, &cursor)) return;
  unsigned added = 0;
  // limit counts words added, not records read: in predictive mode with limit 1, an unflagged
  // first record is skipped and the second can still be returned. A record that fails to decode
  // ends this reading but keeps the words already added.
  while (added < limit && cursor.remaining > 0) {
    g_scratch.Initialize();
    if (!file_.Decode(&cursor, reading, &g_scratch)) return;
    g_scratch.lid = 0;
    g_scratch.rid = 0;
    // A cost of 2000 gives 8192000, with the low 12 bits zero. The cast comes first so that the
    // shift is done on an unsigned value.
    g_scratch.termProperty = static_cast<uint32_t>(g_scratch.cost) << 12;
    if (mode == kPredictiveMode && !g_scratch.predictive) continue;
    Word* word = Word::NewWord();
    if (word == nullptr) return;
    *word = g_scratch;
    out.push_back(word);
    ++added;
  }
}

void StrategyDictionary::LookupExact(const std::string& key, std::vector<Word*>& out,
                                     unsigned limit) const {
  uint32_t id;
  if (file_.readings().lookup(key, &id)) GetValue(id, key, out, limit, 0);
}

void StrategyDictionary::LookupPrefix(const std::string& key, std::vector<Word*>& out,
                                      unsigned limit) const {
  std::vector<MarisaTrie::Prefix> prefixes;
  file_.readings().find(key, &prefixes);
  for (const MarisaTrie::Prefix& p : prefixes) {
    // The limit applies to each prefix anew, so the total can exceed it. p.length counts bytes, as
    // substr needs: 3 for き, 9 for きょう.
    GetValue(p.id, key.substr(0, p.length), out, limit, 0);
  }
}

void StrategyDictionary::LookupPredictive(const std::string& key, std::vector<Word*>& out,
                                          unsigned limit, unsigned maxKeys) const {
  std::vector<MarisaTrie::Completion> completions;
  file_.readings().predict(key, &completions, maxKeys);
  for (const MarisaTrie::Completion& c : completions) {
    // maxKeys bounds the readings and limit the words of each, so up to limit times maxKeys words
    // can be added.
    GetValue(c.id, c.key, out, limit, kPredictiveMode);
  }
}

void StrategyDictionary::PrefetchData() const { file_.Prefetch(); }
