#include "ime/base/factory.h"

#include "ime/base/singleton.h"
#include "ime/base/word_allocator.h"
#include "ime/converter/connector.h"
#include "ime/converter/onegram.h"
#include "ime/converter/segmenter.h"
#include "ime/dict/composite_dictionary.h"

WordAllocatorInterface* g_word_allocator = nullptr;
EdgeAllocatorInterface* g_edge_allocator = nullptr;

DictionaryInterface* DictionaryFactory::GetDictionary() {
  return ComponentFactory<DictionaryInterface, CompositeDictionary>::Get();
}

void DictionaryFactory::SetDictionary(DictionaryInterface* dictionary) {
  ComponentFactory<DictionaryInterface, CompositeDictionary>::Set(dictionary);
}

ConnectorInterface* ConnectorFactory::GetConnector() {
  return ComponentFactory<ConnectorInterface, ConnectorHolder>::Get();
}

void ConnectorFactory::SetConnector(ConnectorInterface* connector) {
  ComponentFactory<ConnectorInterface, ConnectorHolder>::Set(connector);
}

OneGramInterface* OneGramFactory::GetOneGramClass() {
  return ComponentFactory<OneGramInterface, OneGramHolder>::Get();
}

void OneGramFactory::SetOneGram(OneGramInterface* onegram) {
  ComponentFactory<OneGramInterface, OneGramHolder>::Set(onegram);
}

SegmenterInterface* SegmenterFactory::GetSegmenter() {
  return ComponentFactory<SegmenterInterface, SegmenterHolder>::Get();
}

void SegmenterFactory::SetSegmenter(SegmenterInterface* segmenter) {
  ComponentFactory<SegmenterInterface, SegmenterHolder>::Set(segmenter);
}

WordAllocatorInterface* WordAllocatorFactory::GetWordAllocator() {
  if (g_word_allocator != nullptr) {
    return g_word_allocator;
  }
  return Singleton<WordAllocator>::get();
}

void WordAllocatorFactory::SetWordAllocator(WordAllocatorInterface* allocator) {
  g_word_allocator = allocator;
}

EdgeAllocatorInterface* EdgeAllocatorFactory::GetEdgeAllocator() {
  if (g_edge_allocator != nullptr) {
    return g_edge_allocator;
  }
  return Singleton<EdgeAllocator>::get();
}

void EdgeAllocatorFactory::SetEdgeAllocator(EdgeAllocatorInterface* allocator) {
  g_edge_allocator = allocator;
}
