// kanaconv [options] DIR READING: loads the system-dictionary directory DIR
// (dict.bin, kernel_dict.bin, matrix.bin, onegram.bin) and prints the k best
// paths of the reading with their costs, words, readings and segments, then
// the whole-input conversion.
//
//   -k N                 number of paths (default 5)
//   -s END:FLAG,...      segment constraints: byte end and flag (1 fixed)
//   -H READING:TEXT:POS  a piece of committed history (romaji reading);
//                        may be repeated
//   -r                   READING is romaji; convert it to hiragana first
//   -c                   key correction on
//   -e                   enhanced mode on
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "ime/base/factory.h"
#include "ime/base/kana_assist.h"
#include "ime/base/kanavo_shell_properties.h"
#include "ime/base/word.h"
#include "ime/converter/connector.h"
#include "ime/converter/converter.h"
#include "ime/converter/lattice_map.h"
#include "ime/converter/onegram.h"
#include "ime/dict/composite_dictionary.h"
#include "ime/dict/system_dictionary.h"

namespace {

// Returns the exit status as well as printing, so callers can write "return Usage(...)": 0 for
// requested help, 2 for a bad command line.
int Usage(const char* program, bool asked = false) {
  std::fprintf(asked ? stdout : stderr,
               "usage: %s [-k N] [-s END:FLAG,...] [-H READING:TEXT:POS]... [-r] [-c] [-e] "
               "DIR READING\n",
               program);
  return asked ? 0 : 2;
}

// Empty pieces in the middle are kept but a trailing one is not: "a::3" gives three pieces, "5:1,"
// split at the comma gives one, and empty text gives none. Callers check the number of pieces
// themselves.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::stringstream in(text);
  std::string piece;
  while (std::getline(in, piece, sep)) out.push_back(piece);
  return out;
}

// The whole text must be a number, and *value is left alone on failure. The range test also
// catches overflow, because strtol then returns the largest or smallest long, which lies far
// outside the limits.
bool ParseInt(const std::string& text, int* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || v < -1000000 || v > 1000000) return false;
  *value = static_cast<int>(v);
  return true;
}

void PrintPath(size_t index, const Lattice& l) {
  std::printf("path %zu  cost %u  segments %u\n", index + 1, PathCostToUnsigned(l.cost),
              l.segmentCount);
  std::string line = " ";
  // The first and last entries of words are not printed. Writing the bound as i + 1 < size keeps
  // it correct for an empty list, where size - 1 would wrap around.
  for (size_t i = 1; i + 1 < l.words.size(); ++i) {
    const Word* w = l.words[i];
    if (i > 1 && l.segmentIndexes[i] != l.segmentIndexes[i - 1]) line += " |";
    line += " " + w->surface + "(" + w->reading + ")";
  }
  std::printf("%s\n  segment ends:", line.c_str());
  // A word ends a segment when the next entry has another segment index, and its position is
  // printed counting from 0 without the leading entry. Indexes {0, 1, 1, 2, 3} print "1 2" before
  // the closing -1. The last word looks at the final entry, so segmentIndexes must be as long as
  // words.
  for (size_t i = 1; i + 1 < l.words.size(); ++i) {
    if (l.segmentIndexes[i + 1] != l.segmentIndexes[i]) std::printf(" %zu", i - 1);
  }
  std::printf(" -1\n");
}

}  // namespace

int main(int argc, char** argv) {
  int k = 5;
  std::vector<int> ends;
  std::vector<int> flags;
  HistoryInfoString history;
  bool romaji = false;
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    return Usage(argv[0], true);
  }
  int opt;
  while ((opt = getopt(argc, argv, "k:s:H:rce")) != -1) {
    switch (opt) {
      case 'k':
        if (!ParseInt(optarg, &k) || k < 1) return Usage(argv[0]);
        break;
      case 's':
        for (const std::string& item : Split(optarg, ',')) {
          const std::vector<std::string> f = Split(item, ':');
          int end = 0, flag = 0;
          if (f.size() != 2 || !ParseInt(f[0], &end) || !ParseInt(f[1], &flag)) {
            return Usage(argv[0]);
          }
          // The two vectors stay parallel: "6:1,12:0" gives ends {6, 12} and flags {1, 0}. A
          // repeated -s appends to them.
          ends.push_back(end);
          flags.push_back(flag);
        }
        break;
      case 'H': {
        const std::vector<std::string> f = Split(optarg, ':');
        int pos = 0;
        // The upper bound is what makes the cast to uint16_t below lossless.
        if (f.size() != 3 || !ParseInt(f[2], &pos) || pos < 0 || pos > 65535) {
          return Usage(argv[0]);
        }
        // One -H adds one element to each of the three lists, so the same index describes the same
        // piece of history.
        history.readings.push_back(f[0]);
        history.texts.push_back(f[1]);
        history.posIds.push_back(static_cast<uint16_t>(pos));
        break;
      }
      case 'r':
        romaji = true;
        break;
      case 'c':
        g_kanavo_shell_properties.keyCorrection = 1;
        break;
      case 'e':
        g_kanavo_shell_properties.enhancedMode = 1;
        break;
      default:
        return Usage(argv[0]);
    }
  }
  if (argc - optind != 2) return Usage(argv[0]);
  // Checked after all options are read, since several -s options add up.
  if (ends.size() > kMaxConstraints) {
    std::fprintf(stderr, "at most %zu segment constraints\n", kMaxConstraints);
    return 2;
  }
  const std::string dir = argv[optind];
  std::string reading = argv[optind + 1];

  if (kanavoassist::KanavoAssistInitialize() != 0) {
    std::fprintf(stderr, "cannot set up the kana schemes\n");
    return 1;
  }
  if (romaji) {
    std::string kana;
    kanavoassist::ConvRomajiToHiragana(reading, kana);
    reading = kana;
  }
  SystemDictionary::GetInstance(dir.c_str());
  ConnectorFactory::GetConnector()->Load((dir + "/matrix.bin").c_str());
  OneGramFactory::GetOneGramClass()->Load((dir + "/onegram.bin").c_str());
  CompositeDictionary composite;
  // The factory is given the address of a local object, and only if it has no dictionary yet. That
  // is why it is reset to null before main returns.
  if (DictionaryFactory::GetDictionary() == nullptr) DictionaryFactory::SetDictionary(&composite);

  std::printf("reading: %s\n", reading.c_str());
  std::vector<Lattice> paths;
  Convert(reading, history, static_cast<int>(ends.size()), ends.data(), flags.data(), paths, 512,
          k, true, true, false);
  if (paths.empty()) std::printf("no path\n");
  for (size_t i = 0; i < paths.size(); ++i) PrintPath(i, paths[i]);
  // PrintPath follows the Word pointers held in the paths, so printing stays ahead of this release
  // and of Word::ResetMemory below.
  ReleaseConverterGraph();

  std::vector<std::string> surfaces, descriptions;
  std::vector<int> lengths, segment_ends, segment_ends2;
  std::vector<SubDictWord> sub_words;
  unsigned cost = 0;
  bool context = false;
  unsigned short rid = 0;
  // The second conversion gets the same history and segment constraints as the first, but returns
  // a single result. Its count alone decides the exit status: 0 means no result and exit status 1,
  // even if paths were printed.
  const int count = Converter::GetInstance()->IConvert(
      reading.c_str(), &history, &surfaces, &cost, &descriptions, &lengths, &segment_ends,
      &segment_ends2, &context, ends, flags, &sub_words, &rid, false);
  if (count == 0) {
    std::printf("best: none\n");
  } else {
    std::string sentence;
    size_t next_end = 0;
    for (size_t i = 0; i < surfaces.size(); ++i) {
      sentence += surfaces[i];
      // segment_ends holds the index of each segment's last word, in rising order. Three words
      // with ends {0, 2} print as "A|BC", the last end adding no bar. next_end moves only on a
      // match, so an entry such as -1 stops further bars.
      if (next_end < segment_ends.size() && segment_ends[next_end] == static_cast<int>(i)) {
        if (i + 1 < surfaces.size()) sentence += "|";
        ++next_end;
      }
    }
    std::printf("best: %s cost %u rid %u%s\n", sentence.c_str(), cost, rid,
                context ? " (history context)" : "");
  }

  Word::ResetMemory();
  // Drops the pointer to composite while that object still exists.
  DictionaryFactory::SetDictionary(nullptr);
  Converter::FreeInstance();
  SystemDictionary::FreeInstance();
  kanavoassist::KanavoAssistFinalize();
  return count == 0 ? 1 : 0;
}
