/*
 * Keeps the loaded sub-dictionaries in slots numbered by the id stored in each file and asks them
 * in ascending id order, until the output has reached the limit. Load fills the slots, then
 * IndexSlots packs the occupied ones into loaded_, which the lookups walk. The slots own the
 * dictionaries and loaded_ only borrows them, so it must be rebuilt or cleared whenever a slot
 * changes.
 */
#include "ime/dict/sub_dictionarys.h"

#include <cstdio>
#include <new>

#include "ime/dict/darts_sub_dictionary.h"
#include "ime/dict/sub_dictionary.h"
#include "ime/dict/sub_dictionary_format.h"

SubDictionarys* SubDictionarys::instance_ = nullptr;

SubDictionarys::SubDictionarys() {
  // Clear and Load delete whatever a slot holds, so each has to start as null.
  for (DictionaryInterface*& slot : slots_) slot = nullptr;
}

SubDictionarys::~SubDictionarys() { Clear(); }

SubDictionarys* SubDictionarys::GetInstance(const std::vector<std::string>& paths) {
  // The paths count only when the set is created; later calls ignore theirs until FreeInstance has
  // run.
  if (instance_ == nullptr) {
    instance_ = new SubDictionarys();
    instance_->Load(paths);
  }
  return instance_;
}

SubDictionarys* SubDictionarys::GetInstance() { return instance_; }

void SubDictionarys::FreeInstance() {
  delete instance_;
  instance_ = nullptr;
}

void SubDictionarys::Load(const std::vector<std::string>& paths) {
  Clear();
  for (const std::string& path : paths) {
    DictionaryInterface* dict = nullptr;
    unsigned id = 0;
    try {
      // The trie reader turns down another magic without a message, and the double-array reader
      // then gets the same path.
      if (SubDictionary* trie = SubDictionary::GetSubDictionary(path.c_str())) {
        dict = trie;
        id = trie->id();
      } else if (SubDictionary_Darts* darts =
                     SubDictionary_Darts::GetSubDictionary(path.c_str())) {
        dict = darts;
        id = darts->id();
      }
    } catch (const std::bad_alloc&) {
      std::fprintf(stderr, "[subdict] Out of memory loading %s\n", path.c_str());
    }
    if (dict == nullptr) continue;
    if (id < subdictformat::kFirstId || id > subdictformat::kLastId) {
      std::fprintf(stderr, "[subdict] Id %u of %s names no slot\n", id, path.c_str());
      delete dict;
      continue;
    }
    // When two files carry the same id, the later path wins and the earlier dictionary is freed.
    delete slots_[id];
    slots_[id] = dict;
  }
  IndexSlots();
}

void SubDictionarys::IndexSlots() {
  loaded_.clear();
  for (int id = 1; id < kSlotCount; ++id) {
    if (slots_[id] != nullptr) loaded_.push_back(slots_[id]);
  }
}

void SubDictionarys::Clear() {
  for (DictionaryInterface*& slot : slots_) {
    delete slot;
    slot = nullptr;
  }
  loaded_.clear();
}

const DictionaryInterface* SubDictionarys::Get(int id) const {
  return id >= 1 && id < kSlotCount ? slots_[id] : nullptr;
}

int SubDictionarys::size() const { return static_cast<int>(loaded_.size()); }

void SubDictionarys::Load(const char* /*path*/) {}

void SubDictionarys::LookupPredictive(const std::string& key, std::vector<Word*>& out,
                                      unsigned limit, unsigned /*maxKeys*/) const {
  for (const DictionaryInterface* dict : loaded_) {
    // The caller's maxKeys is replaced by the set's own constant.
    dict->LookupPredictive(key, out, limit, kPredictiveMaxKeys);
    // Words already in out count too, and the limit is passed on unreduced, so the total can
    // exceed it: with a limit of 10, 8 words from one dictionary still let the next add 10.
    if (out.size() >= limit) return;
  }
}

void SubDictionarys::LookupExact(const std::string& key, std::vector<Word*>& out,
                                 unsigned limit) const {
  for (const DictionaryInterface* dict : loaded_) {
    dict->LookupExact(key, out, limit);
    if (out.size() >= limit) return;
  }
}

void SubDictionarys::LookupPrefix(const std::string& key, std::vector<Word*>& out,
                                  unsigned limit) const {
  for (const DictionaryInterface* dict : loaded_) {
    dict->LookupPrefix(key, out, limit);
    if (out.size() >= limit) return;
  }
}

void SubDictionarys::LookupReverse(const std::string& /*text*/, std::vector<Word*>& /*out*/,
                                   unsigned /*limit*/) const {}

void SubDictionarys::PrefetchData() const {
  for (const DictionaryInterface* dict : loaded_) dict->PrefetchData();
}
