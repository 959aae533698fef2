// The read side of LearnDict: results are copies, ranked newest first.
#include <algorithm>

#include "ime/base/code_converter.h"
#include "ime/base/kana_assist.h"
#include "ime/base/util.h"
#include "ime/dict/learn_dict.h"

namespace {

// Compares bytes, and an empty prefix matches everything, so FilterByHistory with an empty history
// keeps each entry that has a value.
bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool IsKind7(const candidate_info& c) { return (c.property & 0xFFu) == 7; }

// Entries of kind 7 leave the list; the strongest of them (count, then
// time stamp) replaces best when it beats it.
void TakeOutKind7(std::vector<candidate_info>& list, candidate_info& best) {
  std::vector<candidate_info> kept;
  kept.reserve(list.size());
  for (candidate_info& c : list) {
    if (!IsKind7(c)) {
      kept.push_back(std::move(c));
      continue;
    }
    // best comes in with the caller's own candidate and is also the one to beat. Against count 2
    // and time 10, an entry with count 2 and time 12 wins, one with count 1 and time 99 loses, and
    // a full tie changes nothing.
    if (c.count > best.count || (c.count == best.count && c.timeStamp > best.timeStamp)) {
      best = c;
    }
  }
  list.swap(kept);
}

std::string FirstPiece(const std::string& nextValue) {
  return nextValue.substr(0, nextValue.find('\r'));
}

// Drops the ends that lie inside the history and shifts the others.
void StripEnds(std::vector<int32_t>& ends, int32_t historyLength) {
  std::vector<int32_t> kept;
  for (int32_t e : ends) {
    // With a history of 2 characters the ends 2, 5, 7 become 3, 5; an end exactly at the border
    // belongs to the history.
    if (e > historyLength) kept.push_back(e - historyLength);
  }
  ends.swap(kept);
}

}  // namespace

void LearnDict::GetExactCand(const std::string& reading, std::vector<candidate_info>& out) {
  // Appends to out without clearing it, so callers that want only this reading clear it first.
  if (reading.empty()) return;
  EntryMap::const_iterator it = entries_.find(reading);
  if (it == entries_.end()) return;
  out.insert(out.end(), it->second.begin(), it->second.end());
}

unsigned long long LearnDict::GetTimeStamp(candidate_info& c) {
  const candidate_info* e = Find(c.reading, c.value);
  return e == nullptr ? 0 : e->timeStamp;
}

void LearnDict::UserCand(const std::string& reading, std::vector<candidate_info>& out,
                         candidate_info& best, const BasicLearnFilter& filter) {
  out.clear();
  GetExactCand(reading, out);
  std::stable_sort(out.begin(), out.end(), candidate_info_timestamp_greater());
  TakeOutKind7(out, best);
  // Cut only after the entries of kind 7 are gone, so that they take no places from the others.
  if (out.size() > filter.GetExactCandNum()) out.resize(filter.GetExactCandNum());
}

void LearnDict::UserCandPredictive(const std::string& typed, const std::string& key,
                                   std::vector<candidate_info>& out, candidate_info& best,
                                   const BasicLearnFilter& filter) {
  out.clear();
  const unsigned n = filter.GetExactPredictCandNum();
  if (typed.empty() || n == 0) return;

  std::vector<candidate_info> found;
  auto keep = [&](const std::vector<candidate_info>& list) {
    for (const candidate_info& e : list) {
      // The filter gets a copy, so nothing it does to the candidate reaches memory.
      candidate_info copy = e;
      if (filter.PredictTriggerStrategy(copy, key)) found.push_back(std::move(copy));
    }
  };
  EntryMap::const_iterator it = entries_.lower_bound(key);
  if (typed == key) {
    // Readings with a common prefix lie together in the sorted map, so the first mismatch ends the
    // search.
    for (; it != entries_.end() && StartsWith(it->first, typed); ++it) keep(it->second);
  } else {
    // The typed text may end in romaji letters: compare in uniform romaji.
    std::string r;
    kanavoassist::ConvHiraganaToUniRomaji(typed, r);
    r = Util::FullUpperToHalfLower(r);
    for (; it != entries_.end(); ++it) {
      std::string romaji;
      kanavoassist::ConvHiraganaToUniRomaji(it->first, romaji);
      // With "かk" typed and the key "か", the reading "かさ" does not match but still begins with the
      // key, so the walk goes on; "きた" does neither and ends it.
      if (StartsWith(romaji, r)) {
        keep(it->second);
      } else if (!StartsWith(it->first, key)) {
        break;
      }
    }
  }

  TakeOutKind7(found, best);
  std::stable_sort(found.begin(), found.end(), candidate_info_timestamp_greater());
  for (candidate_info& e : found) {
    if (out.size() >= n) break;
    if (e.readingEnds.size() != e.valueEnds.size()) {
      e.readingEnds.clear();
      e.valueEnds.clear();
    }
    const int32_t readingLength = static_cast<int32_t>(CodeConverter::GetUTF8StrLength(e.reading));
    // Ends count characters, not bytes, and the last must close the word. A reading of 5
    // characters with the end 2, whose value has 3 characters and the end 1, gets 2, 5 and 1, 3.
    if (e.readingEnds.empty() || e.readingEnds.back() < readingLength) {
      e.readingEnds.push_back(readingLength);
      e.valueEnds.push_back(static_cast<int32_t>(CodeConverter::GetUTF8StrLength(e.value)));
    }
    // Sets bits 16 to 19 to 2 and keeps the rest: 0x10001 becomes 0x20001.
    e.property = (e.property & ~0xF0000u) | (2u << 16);
    if (filter.PredictFilterStrategy(e) && typed.size() <= e.reading.size()) {
      out.push_back(std::move(e));
    }
  }
}

void LearnDict::InputedPredictive(const std::string& reading, const std::string& value,
                                  std::vector<candidate_info>& out) {
  out.clear();
  if (reading.empty() || value.empty()) return;
  candidate_info* entry = Find(reading, value);
  if (entry == nullptr) return;
  if (entry->nextReadings.size() != entry->nextValues.size()) {
    entry->nextReadings.clear();
    entry->nextValues.clear();
    return;
  }
  for (size_t i = 0; i < entry->nextReadings.size(); ++i) {
    // A follower is stored as reading and value only, so its current entry is looked up; one that
    // has since been deleted or aged out is left out.
    const candidate_info* follower = Find(entry->nextReadings[i], FirstPiece(entry->nextValues[i]));
    if (follower != nullptr) out.push_back(*follower);
  }
  std::stable_sort(out.begin(), out.end(), candidate_info_timestamp_greater());
}

void LearnDict::FilterByHistory(std::vector<candidate_info>& list, std::string& historyReading,
                                std::string& historyValue) {
  const int32_t readingLength =
      static_cast<int32_t>(CodeConverter::GetUTF8StrLength(historyReading));
  const int32_t valueLength = static_cast<int32_t>(CodeConverter::GetUTF8StrLength(historyValue));
  std::vector<candidate_info> kept;
  for (candidate_info& e : list) {
    if (e.value.size() <= historyValue.size() || !StartsWith(e.value, historyValue) ||
        !StartsWith(e.reading, historyReading)) {
      continue;
    }
    // Erasing goes by bytes, while the ends are shifted by characters. After the history "きょう" /
    // "今日", the entry "きょうは" / "今日は" with ends 3, 4 and 2, 3 becomes "は" / "は" with ends 1 and 1.
    e.reading.erase(0, historyReading.size());
    e.value.erase(0, historyValue.size());
    StripEnds(e.readingEnds, readingLength);
    StripEnds(e.valueEnds, valueLength);
    // When the history cuts through a segment the two lists may no longer pair up; the remainder
    // then becomes one segment.
    if (e.readingEnds.empty() || e.readingEnds.size() != e.valueEnds.size()) {
      e.readingEnds.assign(1, static_cast<int32_t>(CodeConverter::GetUTF8StrLength(e.reading)));
      e.valueEnds.assign(1, static_cast<int32_t>(CodeConverter::GetUTF8StrLength(e.value)));
    }
    kept.push_back(std::move(e));
  }
  list.swap(kept);
}
