/*
 * Serves the words of one prediction file through a single shared instance. GetInstance with a
 * directory creates and loads it once, then gathers the predictive words of class 0 into
 * permanent_, which an empty-key lookup hands out. Other lookups take words from the file through
 * GetValue, and completions keep only the other classes. Walks over many readings stop when Charge
 * finds their record budget spent.
 */
#include "ime/dict/predict_dictionary.h"

#include "ime/dict/dict_format.h"

using namespace dictformat;

PredictDictionary* PredictDictionary::instance_ = nullptr;

namespace {

constexpr int kAllRecords = DictFile::kAllRecords;
constexpr int kPredictiveRecords = DictFile::kPredictiveRecords;

}  // namespace

// Every reading is visited at start-up: the tries must carry their keys and
// are proved at load.
PredictDictionary::PredictDictionary() : file_(DictFile::kOffsetTable, MarisaTrie::kKeysRequired) {}

PredictDictionary::~PredictDictionary() {}

PredictDictionary* PredictDictionary::GetInstance(const char* dir) {
  if (instance_ == nullptr) {
    instance_ = new PredictDictionary();
    if (dir != nullptr) instance_->Load((std::string(dir) + "/predict.bin").c_str());
  }
  // This destroys the permanent words and resets the pools, so word pointers from earlier lookups
  // must not be used after this call.
  instance_->RebuildPermanentWords();
  return instance_;
}

PredictDictionary* PredictDictionary::GetInstance() { return instance_; }

void PredictDictionary::FreeInstance() {
  delete instance_;
  instance_ = nullptr;
}

void PredictDictionary::Load(const char* path) {
  if (file_.loaded()) return;
  file_.Load(path);
}

void PredictDictionary::RebuildPermanentWords() {
  permanent_.clear();
  std::vector<MarisaTrie::Completion> completions;
  file_.readings().predict("", &completions, kMaxReadings);
  std::vector<Word*> words;
  // An area of 300 bytes allows 100 records in one walk.
  size_t left = file_.records_size() / 3;
  for (const MarisaTrie::Completion& c : completions) {
    if (!Charge(c.id, &left)) break;
    words.clear();
    GetValue(c.id, c.key, words, kPermanentLimit, kPredictiveRecords);
    for (const Word* w : words) {
      // The word is copied out of the pool, which the reset below hands out again.
      if (w->recordClass == 0) permanent_.push_back(*w);
    }
  }
  Word::ResetMemory();
}

bool PredictDictionary::Charge(uint32_t readingId, size_t* left) const {
  DictFile::Cursor cursor;
  // A reading without records costs nothing and does not end the walk.
  if (!file_.Records(readingId, &cursor)) return true;
  // Testing before subtracting keeps the unsigned budget from wrapping: with 40 left, a group of
  // 50 is refused and 40 stays.
  if (cursor.remaining > *left) return false;
  *left -= cursor.remaining;
  return true;
}

void PredictDictionary::GetValue(uint32_t readingId, const std::string& reading,
                                 std::vector<Word*>& out, unsigned limit, int mode) const {
  file_.AppendWords(readingId, reading, static_cast<DictFile::RecordFilter>(mode), limit, &out);
}

void PredictDictionary::LookupExact(const std::string& key, std::vector<Word*>& out,
                                    unsigned limit) const {
  uint32_t id;
  if (file_.readings().lookup(key, &id)) GetValue(id, key, out, limit, kAllRecords);
}

void PredictDictionary::LookupPredictive(const std::string& key, std::vector<Word*>& out,
                                         unsigned limit, unsigned /*maxKeys*/) const {
  if (key.empty()) {
    // The caller gets pointers into permanent_ and may write search state there, so what an
    // earlier conversion left is wiped first.
    for (Word& w : permanent_) {
      w.historyReadingPos = -1;
      w.historyTextPos = -1;
      w.done = 0;
      w.pathCosts.clear();
      w.pathLinks.clear();
      w.edges = nullptr;
      w.nextBegin = nullptr;
      w.nextEnd = nullptr;
      out.push_back(&w);
    }
    return;
  }
  std::vector<MarisaTrie::Completion> completions;
  file_.readings().predict(key, &completions, kMaxReadings);
  std::vector<Word*> words;
  size_t left = file_.records_size() / 3;
  for (const MarisaTrie::Completion& c : completions) {
    if (!Charge(c.id, &left)) break;
    words.clear();
    // The limit is given for each reading separately, and class-0 words are dropped only
    // afterwards.
    GetValue(c.id, c.key, words, limit, kPredictiveRecords);
    for (Word* w : words) {
      if (w->recordClass != 0) out.push_back(w);
    }
  }
}

void PredictDictionary::LookupPrefix(const std::string& /*key*/, std::vector<Word*>& /*out*/,
                                     unsigned /*limit*/) const {}

void PredictDictionary::LookupReverse(const std::string& /*text*/, std::vector<Word*>& /*out*/,
                                      unsigned /*limit*/) const {}

void PredictDictionary::PrefetchData() const { file_.Prefetch(); }
