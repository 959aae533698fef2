/*
 * Answers each lookup by asking the system dictionary and then the sub-dictionaries, both
 * appending to the caller's vector, so system words come first. The instances are fetched anew at
 * every call and nothing is kept here, which lets them be loaded, replaced or freed between
 * lookups. One that does not exist is skipped. The factory functions decide which dictionary the
 * converter sees.
 */
#include "ime/dict/composite_dictionary.h"

#include "ime/base/factory.h"
#include "ime/dict/sub_dictionarys.h"
#include "ime/dict/system_dictionary.h"

DictionaryInterface* DictionaryFactory::GetDictionary() {
  return ComponentFactory<DictionaryInterface, CompositeDictionary>::Get();
}

// Tests pass the address of their own object and later nullptr to take it back.
void DictionaryFactory::SetDictionary(DictionaryInterface* dictionary) {
  ComponentFactory<DictionaryInterface, CompositeDictionary>::Set(dictionary);
}

// Does nothing: the dictionaries are loaded through their own GetInstance calls.
void CompositeDictionary::Load(const char* /*path*/) {}

void CompositeDictionary::LookupPredictive(const std::string& key, std::vector<Word*>& out,
                                           unsigned limit, unsigned /*maxKeys*/) const {
  if (SystemDictionary* system = SystemDictionary::GetInstance()) {
    // The limit does not bound the total, since it does not count across keys: 200 keys with one
    // word each give 200 words.
    system->LookupPredictive(key, out, limit, kPredictiveMaxKeys);
  }
  if (SubDictionarys* subs = SubDictionarys::GetInstance()) {
    subs->LookupPredictive(key, out, limit, kPredictiveMaxKeys);
  }
}

void CompositeDictionary::LookupExact(const std::string& key, std::vector<Word*>& out,
                                      unsigned limit) const {
  if (SystemDictionary* system = SystemDictionary::GetInstance()) {
    system->LookupExact(key, out, limit);
  }
  if (SubDictionarys* subs = SubDictionarys::GetInstance()) {
    subs->LookupExact(key, out, limit);
  }
}

void CompositeDictionary::LookupPrefix(const std::string& key, std::vector<Word*>& out,
                                       unsigned limit) const {
  if (SystemDictionary* system = SystemDictionary::GetInstance()) {
    system->LookupPrefix(key, out, limit);
  }
  if (SubDictionarys* subs = SubDictionarys::GetInstance()) {
    subs->LookupPrefix(key, out, limit);
  }
}

void CompositeDictionary::LookupReverse(const std::string& text, std::vector<Word*>& out,
                                        unsigned limit) const {
  if (SystemDictionary* system = SystemDictionary::GetInstance()) {
    system->LookupReverse(text, out, limit);
  }
  if (SubDictionarys* subs = SubDictionarys::GetInstance()) {
    subs->LookupReverse(text, out, limit);
  }
}

void CompositeDictionary::PrefetchData() const {}
