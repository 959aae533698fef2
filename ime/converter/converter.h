// The converter: builds the word lattice of a reading, searches its k best
// paths and turns them into Lattice records and conversion results. The
// Converter object has no state; its entries forward to free functions.
#ifndef IME_CONVERTER_CONVERTER_H_
#define IME_CONVERTER_CONVERTER_H_

#include <string>
#include <vector>

#include "ime/base/converter_params.h"
#include "ime/base/export.h"
#include "ime/base/word.h"
#include "ime/converter/lattice.h"

class Converter {
 public:
  KESTU_EXPORT static Converter* GetInstance();
  static void FreeInstance();
  // Reads the connection matrix's mapping through once.
  void PrefetchData();

  // The best segmented sentence of reading as parallel lists; the number of
  // surfaces in the list after the call, or 0.
  int IConvert(const char* reading, HistoryInfoString* history, std::vector<std::string>* surfaces,
               unsigned* cost, std::vector<std::string>* descriptions,
               std::vector<int>* readingLengths, std::vector<int>* segmentEnds,
               std::vector<int>* segmentEnds2, bool* contextFlag, std::vector<int> positions,
               std::vector<int> flags, std::vector<SubDictWord>* subDictWords,
               unsigned short* rid, bool singleSegment);
  // Every accepted path as a new ConverterParams owned by the caller; the
  // number of entries in results after the call, or 0.
  int IConvert(const char* reading, HistoryInfoString* history,
               std::vector<ConverterParams*>* results, std::vector<int> positions,
               std::vector<int> flags, bool singleSegment, bool oneGramCost);

  // System-dictionary candidates (system_cand.h). SystemCand resets the
  // word pools before it returns: no pooled word survives the call.
  void SystemCand(const char* reading, std::vector<std::string>* surfaces,
                  std::vector<unsigned>* termProperties, std::vector<std::string>* descriptions,
                  std::vector<SubDictWord>* subDictWords, std::vector<unsigned short>* rids,
                  std::vector<unsigned short>* lids);
  void SystemCandExact(const char* reading, std::vector<std::string>* surfaces,
                       std::vector<unsigned>* termProperties, std::vector<unsigned>* costs,
                       std::vector<std::string>* descriptions, std::vector<unsigned short>* rids,
                       std::vector<unsigned short>* lids);
  void SystemCandPrefix(const char* reading, const char* keystrokes, HistoryInfoString* history,
                        std::vector<std::string>* romajiReadings,
                        std::vector<std::string>* surfaces, std::vector<unsigned>* termProperties,
                        std::vector<unsigned>* costs, std::vector<std::string>* descriptions,
                        std::vector<SubDictWord>* subDictWords, bool& oneGramScored,
                        unsigned limit, std::vector<unsigned short>* rids,
                        std::vector<unsigned short>* lids);

  // Exact-reading words of the strategy entries (StrategyCand) or of the
  // whole dictionary set (ExtSystemCand), by detail class (strategy_cand.h).
  void StrategyCand(const char* reading, std::vector<std::string>* surfaces,
                    std::vector<unsigned>* termProperties, std::vector<unsigned>* detailFilter,
                    std::vector<std::string>* descriptions, std::vector<SubDictWord>* subDictWords,
                    std::vector<unsigned char>* recordClasses, std::vector<unsigned short>* rids,
                    std::vector<unsigned short>* lids);
  void ExtSystemCand(const char* reading, std::vector<std::string>* surfaces,
                     std::vector<unsigned>* termProperties, std::vector<unsigned>* detailFilter,
                     std::vector<std::string>* descriptions, std::vector<SubDictWord>* subDictWords,
                     std::vector<unsigned char>* recordClasses, std::vector<unsigned short>* rids,
                     std::vector<unsigned short>* lids);
  // Next words and continuations after a committed word (inputed_prefix.h).
  void SystemCandInputedPrefix(const std::string& reading, const std::string& text,
                               unsigned short contextId, std::vector<std::string>* readings,
                               std::vector<std::string>* surfaces,
                               std::vector<unsigned>* termProperties, std::vector<unsigned>* costs,
                               std::vector<std::string>* descriptions,
                               std::vector<unsigned short>* rids,
                               std::vector<unsigned short>* lids);
  // Text back into words with their readings and ids (reconvert.h); the
  // number of paths found, 1 or 0.
  KESTU_EXPORT int Reconvert(const char* text, std::vector<Word>* words,
                             std::vector<int>* segmentEnds);

 private:
  Converter() = default;
  static Converter* instance_;
};

// Constraint lists longer than this are refused.
const size_t kMaxConstraints = 64;

// Builds the lattice of reading after history, searches the k best paths
// and extracts them into out.
void Convert(const std::string& reading, const HistoryInfoString& history, int m,
             const int* segmentEnds, const int* segmentFlags, std::vector<Lattice>& out, int limit,
             int k, bool connectToEnds, bool expandCompounds, bool sentencePenalties);
// Searches the previous Convert's lattice again: first words carry their
// one-gram cost, no history, free ends. Nothing when no lattice is held.
void ConvertReuseGraph(int m, const int* segmentEnds, const int* segmentFlags,
                       std::vector<Lattice>& out, int k, bool expandCompounds);
// The best split of a surface text into dictionary words (at most one).
void ReconvertReading(const std::string& text, std::vector<Lattice>& out);
void ExtractLattices(std::vector<std::vector<Word*>>& paths, std::vector<double>& costs,
                     std::vector<Lattice>& out, int m, const int* segmentEnds,
                     const int* segmentFlags, bool expandCompounds);
// One path (end node first) into a Lattice with its segment numbering.
void Extract(const std::vector<Word*>& path, double cost, int m, const int* segmentEnds,
             const int* segmentFlags, Lattice& lattice, bool expandCompounds);

// The two whole-input conversions behind Converter::IConvert.
int InnerConvert(const char* reading, HistoryInfoString* history,
                 std::vector<std::string>* surfaces, unsigned* cost,
                 std::vector<std::string>* descriptions, std::vector<int>* readingLengths,
                 std::vector<int>* segmentEnds, std::vector<int>* segmentEnds2, bool* contextFlag,
                 std::vector<int> positions, std::vector<int> flags,
                 std::vector<SubDictWord>* subDictWords, unsigned short* rid, bool singleSegment);
int InnerConvertList(const char* reading, HistoryInfoString* history,
                     std::vector<ConverterParams*>* results, std::vector<int> positions,
                     std::vector<int> flags, bool singleSegment, bool oneGramCost);

// A before b when a is cheaper.
bool LatticeCompare(const Lattice& a, const Lattice& b);
// The segment index of "EOS" is that of "BOS" plus 2.
bool IsSingleSegmentPath(const Lattice& lattice);
// A path cost as an unsigned 32-bit cost, truncated and kept in range.
unsigned PathCostToUnsigned(double cost);

#endif  // IME_CONVERTER_CONVERTER_H_
