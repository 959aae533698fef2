#include "ime/dict/marisa_trie.h"

#include <marisa/agent.h>

#include <cstring>
#include <exception>

#include "ime/dict/trie_region.h"

bool MarisaTrie::map(const void* region, size_t size, Proof proof) {
  clear();
  trieregion::Parts parts;
  if (!trieregion::Split(region, size, &parts)) return false;
  if (proof == kKeysRequired && !(parts.keyed && trieregion::Prove(parts))) return false;
  const void* image = parts.image;
  const size_t image_size = parts.image_size;
  if (reinterpret_cast<uintptr_t>(image) % 8 != 0) {
    copy_.assign((image_size + 7) / 8, 0);
    std::memcpy(copy_.data(), image, image_size);
    image = copy_.data();
  }
  try {
    trie_.map(image, image_size);
    mapped_ = true;
    return true;
  } catch (const std::exception&) {
    clear();
    return false;
  }
}

bool MarisaTrie::lookup(const std::string& key, uint32_t* id) const {
  if (!mapped_) return false;
  try {
    marisa::Agent agent;
    agent.set_query(key.data(), key.size());
    if (!trie_.lookup(agent)) return false;
    *id = static_cast<uint32_t>(agent.key().id());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool MarisaTrie::restore(uint32_t id, std::string* key) const {
  if (!mapped_ || id >= trie_.num_keys()) return false;
  try {
    marisa::Agent agent;
    agent.set_query(static_cast<size_t>(id));
    trie_.reverse_lookup(agent);
    key->assign(agent.key().ptr(), agent.key().length());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void MarisaTrie::find(const std::string& key, std::vector<Prefix>* out, size_t limit) const {
  out->clear();
  if (!mapped_) return;
  try {
    marisa::Agent agent;
    agent.set_query(key.data(), key.size());
    while (out->size() < limit && trie_.common_prefix_search(agent)) {
      out->push_back({static_cast<uint32_t>(agent.key().id()), agent.key().length()});
    }
  } catch (const std::exception&) {
    out->clear();
  }
}

void MarisaTrie::predict(const std::string& key, std::vector<Completion>* out,
                         size_t limit) const {
  out->clear();
  if (!mapped_) return;
  try {
    marisa::Agent agent;
    agent.set_query(key.data(), key.size());
    while (out->size() < limit && trie_.predictive_search(agent)) {
      out->push_back({static_cast<uint32_t>(agent.key().id()),
                      std::string(agent.key().ptr(), agent.key().length())});
    }
  } catch (const std::exception&) {
    out->clear();
  }
}

void MarisaTrie::clear() {
  trie_.clear();
  mapped_ = false;
  copy_.clear();
  copy_.shrink_to_fit();
}

size_t MarisaTrie::num_keys() const { return mapped_ ? trie_.num_keys() : 0; }
