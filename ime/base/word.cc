/*
 * Creates, clears, copies, splits and joins dictionary words. Words and edges are taken from
 * whichever allocators the factories return at the time of the call; without an allocator,
 * creation yields null and the release functions do nothing. Expand cuts a compound into pooled
 * words by its part lengths and ids, and Recover builds those same lists again from part words.
 * The part lists must stay in step: entry i of the ids and of both length lists describes the same
 * part.
 */
#include "ime/base/word.h"

#include <algorithm>

#include "ime/base/factory.h"
#include "ime/base/word_allocator.h"

// Here subDictId and the history positions are 0, not the -1 that means none; Initialize sets
// those markers.
Word::Word()
    : lid(0),
      rid(0),
      predictive(0),
      recordClass(0),
      cost(0),
      attribute(0),
      termProperty(0),
      subDictId(0),
      partCount(0),
      historyReadingPos(0),
      historyTextPos(0),
      done(0),
      edges(nullptr),
      nextBegin(nullptr),
      nextEnd(nullptr) {}

// The word counts as one part but has no part ids yet, so Expand gives no words for it until
// partIds is filled.
Word::Word(const std::string& surface, const std::string& reading,
           unsigned short lid, unsigned short rid, unsigned short cost,
           unsigned attribute, unsigned termProperty)
    : surface(surface),
      reading(reading),
      lid(lid),
      rid(rid),
      predictive(0),
      recordClass(0),
      cost(cost),
      attribute(attribute),
      termProperty(termProperty),
      subDictId(-1),
      partCount(1),
      historyReadingPos(-1),
      historyTextPos(-1),
      done(0),
      edges(nullptr),
      nextBegin(nullptr),
      nextEnd(nullptr) {}

// Sets every field, because a reused word still holds the values of its last use. A field added to
// Word has to be set here too, or old data would leak into the next request.
void Word::Initialize() {
  surface.clear();
  reading.clear();
  description.clear();
  partCount = 1;
  partSurfaceLengths.clear();
  partReadingLengths.clear();
  partIds.clear();
  pathCosts.clear();
  pathLinks.clear();
  subDictId = -1;
  historyReadingPos = -1;
  historyTextPos = -1;
  lid = 0;
  rid = 0;
  predictive = 0;
  recordClass = 0;
  cost = 0;
  attribute = 0;
  termProperty = 0;
  done = 0;
  edges = nullptr;
  nextBegin = nullptr;
  nextEnd = nullptr;
}

// Not a substitute for Initialize: partCount becomes 0 instead of 1, and the description,
// subDictId, flags, paths and lattice links keep their values.
void Word::Reset() {
  surface.clear();
  reading.clear();
  partCount = 0;
  partIds.clear();
  partSurfaceLengths.clear();
  partReadingLengths.clear();
  lid = 0;
  rid = 0;
  cost = 0;
  attribute = 0;
  termProperty = 0;
  historyReadingPos = -1;
  historyTextPos = -1;
}

// The word belongs to the pool and must not be deleted by the caller.
Word* Word::NewWord() {
  WordAllocatorInterface* allocator = WordAllocatorFactory::GetWordAllocator();
  return allocator == nullptr ? nullptr : allocator->NewWord();
}

void Word::Recycle(Word* word) {
  WordAllocatorInterface* allocator = WordAllocatorFactory::GetWordAllocator();
  if (allocator != nullptr) {
    allocator->Recycle(word);
  }
}

// The vector itself is not cleared, so it still holds the recycled pointers when this returns.
void Word::RecycleVector(std::vector<Word*>& words) {
  WordAllocatorInterface* allocator = WordAllocatorFactory::GetWordAllocator();
  if (allocator == nullptr) {
    return;
  }
  for (Word* word : words) {
    allocator->Recycle(word);
  }
}

BackwardEdge* Word::NewEdge() {
  EdgeAllocatorInterface* allocator = EdgeAllocatorFactory::GetEdgeAllocator();
  return allocator == nullptr ? nullptr : allocator->NewEdge();
}

// Words point to edges and edges point back to words, so both pools are reset together; keeping
// one would leave it with stale pointers.
void Word::ResetMemory() {
  WordAllocatorInterface* words = WordAllocatorFactory::GetWordAllocator();
  if (words != nullptr) {
    words->Reset();
  }
  EdgeAllocatorInterface* edges = EdgeAllocatorFactory::GetEdgeAllocator();
  if (edges != nullptr) {
    edges->Reset();
  }
}

void Word::ResetMemoryWithoutDelete() {
  WordAllocatorInterface* words = WordAllocatorFactory::GetWordAllocator();
  if (words != nullptr) {
    words->ResetWithoutDelete();
  }
  EdgeAllocatorInterface* edges = EdgeAllocatorFactory::GetEdgeAllocator();
  if (edges != nullptr) {
    edges->ResetWithoutDelete();
  }
}

// The assignment copies pointers as they are, so the clone shares edges, path links and neighbours
// with the original until they are set anew.
Word* Word::Clone() const {
  Word* word = NewWord();
  if (word != nullptr) {
    *word = *this;
  }
  return word;
}

void Word::Expand(std::vector<Word*>& parts) const {
  parts.clear();
  // Parts without an id of their own cannot be built.
  const size_t count = std::min<size_t>(partCount, partIds.size());
  if (count == 0) {
    return;
  }
  // The division cannot be by zero, as count is 0 whenever partCount is. It rounds down: a cost of
  // 100 over 3 parts gives 33 each, and the remainder of 1 is lost.
  const unsigned short share = static_cast<unsigned short>(cost / partCount);
  size_t reading_pos = 0;
  size_t surface_pos = 0;
  Word* current = nullptr;
  for (size_t i = 0; i < count; ++i) {
    std::string reading_piece;
    std::string surface_piece;
    // The last part takes all the text that is left, so its stored length is not needed.
    if (i + 1 < count) {
      // A length past the text takes what is left.
      const size_t rlen =
          i < partReadingLengths.size() ? partReadingLengths[i] : 0;
      const size_t slen =
          i < partSurfaceLengths.size() ? partSurfaceLengths[i] : 0;
      // substr throws when the start lies past the end, so both positions are clamped first; a
      // length that is too long is simply cut short.
      reading_pos = std::min(reading_pos, reading.size());
      surface_pos = std::min(surface_pos, surface.size());
      reading_piece = reading.substr(reading_pos, rlen);
      surface_piece = surface.substr(surface_pos, slen);
      reading_pos += rlen;
      surface_pos += slen;
    } else {
      if (reading_pos < reading.size()) reading_piece = reading.substr(reading_pos);
      if (surface_pos < surface.size()) surface_piece = surface.substr(surface_pos);
    }
    // A part begins a new word unless the part before it has no reading length. With reading
    // lengths {0, 6} both ids go into one word, which is the pattern Recover writes for a word
    // with two ids.
    const bool starts_word =
        i == 0 || current == nullptr ||
        (i - 1 < partReadingLengths.size() && partReadingLengths[i - 1] != 0);
    if (starts_word) {
      current = NewWord();
      // When the pool gives no word, the words built so far stay in parts and the rest of the
      // compound is missing.
      if (current == nullptr) {
        return;
      }
      parts.push_back(current);
      current->reading = reading_piece;
      current->surface = surface_piece;
    } else {
      current->reading = reading_piece;
      current->surface = surface_piece;
    }
    // Adds up one share for each part: with a cost of 90 over 3 parts, a word made of two parts
    // gets 60 and the other 30.
    current->cost = static_cast<unsigned short>(current->cost + share);
    current->historyReadingPos = historyReadingPos;
    current->historyTextPos = historyTextPos;
    current->termProperty = termProperty;
    current->partIds.push_back(partIds[i]);
    // Set again for each part, so rid ends up as the id of the word's last part.
    current->lid = current->partIds.front();
    current->rid = current->partIds.back();
  }
}

// This word must not be among the parts, since its own text and ids are cleared before they are
// read. The description, subDictId and history positions are kept.
void Word::Recover(const std::vector<Word*>& parts,
                   const unsigned short& cost) {
  surface.clear();
  reading.clear();
  partIds.clear();
  partSurfaceLengths.clear();
  partReadingLengths.clear();
  partCount = 0;
  for (const Word* part : parts) {
    surface += part->surface;
    reading += part->reading;
    for (size_t k = 0; k < part->partIds.size(); ++k) {
      partIds.push_back(part->partIds[k]);
      ++partCount;
      // Only a word's last id carries the length and the earlier ones get 0. A word with two ids
      // and a 6-byte reading gives {0, 6}, which Expand reads as one word.
      const bool last = k + 1 == part->partIds.size();
      partSurfaceLengths.push_back(
          last ? static_cast<uint16_t>(part->surface.size()) : 0);
      partReadingLengths.push_back(
          last ? static_cast<uint16_t>(part->reading.size()) : 0);
    }
  }
  // Without any ids, front and back would be undefined, so lid and rid keep their old values.
  if (!partIds.empty()) {
    lid = partIds.front();
    rid = partIds.back();
  }
  this->cost = cost;
  attribute = 0;
  termProperty = 0;
}
