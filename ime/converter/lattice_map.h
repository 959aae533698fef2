// The word lattice of one conversion and its k-best path search. Nodes are
// pooled Word records indexed by their byte positions in the reading; the
// search state lives in the words themselves and in their BackwardEdges.
#ifndef IME_CONVERTER_LATTICE_MAP_H_
#define IME_CONVERTER_LATTICE_MAP_H_

#include <cstddef>
#include <vector>

#include "ime/base/word.h"

// Words by begin and end position. Positions -2 and -1 exist before the
// reading starts; slot i holds position i - 2.
class LatticeMap {
 public:
  LatticeMap() = default;
  virtual ~LatticeMap();

  // Appends n + 5 empty slots to each list.
  void Initialize(unsigned n);
  void Clear();
  // Adds w at (begin, end); nothing when either position has no slot.
  void Insert(int begin, int end, Word* w);
  // First word ending / beginning at pos; null outside the lists.
  Word* EndWords(int pos) const;
  Word* BeginWords(int pos) const;

  // Last word ending at pos; null outside the lists.
  Word* EndTail(int pos) const;

  // Number of slots (positions -2 .. size() - 3).
  size_t size() const { return begin_heads_.size(); }
  // Changes with every Clear, Initialize and Invalidate: what is known of
  // the words at a position holds within one generation.
  uint64_t generation() const { return generation_; }
  // Starts a new generation (the costs around the words may have changed).
  void Invalidate() { ++generation_; }

 private:
  static bool Slot(int pos, size_t size, size_t* slot);

  std::vector<Word*> end_heads_;
  std::vector<Word*> end_tails_;
  std::vector<Word*> begin_heads_;
  uint64_t generation_ = 0;
};

namespace NLP {
namespace Utility {

class Graph {
 public:
  bool Initialize();
  bool SetStartPoint(Word* s);
  bool SetEndPoint(Word* e);
  Word* start() const { return start_; }
  Word* end() const { return end_; }

  // A pooled edge pushed on the front of to's edge list.
  bool AddEdge(Word* from, Word* to, double cost);
  // Makes sure v has at least k paths; false when it cannot have them.
  // Works without recursion, so a path may have any number of nodes (the
  // lattice has no cycles, and every edge has a source, by construction).
  bool Process(Word* v, unsigned k);
  // Appends v and the nodes of its path i back to the start node.
  bool GetPath(Word* v, unsigned i, std::vector<Word*>& out);
  // The k best paths (end node first) and their costs; -1 without start or
  // end, else the number of paths appended.
  int MSAforKSP(unsigned k, std::vector<std::vector<Word*>>& paths, std::vector<double>& costs);
  int MSAforKSP(unsigned k, std::vector<std::vector<Word*>>& paths);
  // The same paths in place of what paths and costs held, reusing the
  // storage of the lists already there; returns what MSAforKSP returns.
  int MSAforKSPInto(unsigned k, std::vector<std::vector<Word*>>& paths,
                    std::vector<double>& costs);

 private:
  // A node whose next path is being chosen: the scan of its incoming edges
  // stands at edge, with the best candidate so far.
  struct Frame {
    Word* node;
    unsigned want;
    BackwardEdge* edge;
    BackwardEdge* best;
    double bestCost;
  };

  Word* start_ = nullptr;
  Word* end_ = nullptr;
  std::vector<Frame> frames_;  // kept for its buffer
};

}  // namespace Utility
}  // namespace NLP

// The converter's process-wide lattice and graph.
LatticeMap& GetConverterLatticeMap();
NLP::Utility::Graph& GetConverterGraph();

// Drops every word pointer held by the converter's lattice and graph, so
// that nothing points into words freed by the next pool reset.
void ReleaseConverterGraph();

// An edge at the connection cost of (from's rid, to's lid) when cost is
// 65535.
bool AddEdge(Word* from, Word* to, unsigned short cost);
// Edges into `to` from every word ending at pos; with useSegmenter only
// from words whose boundary answer towards `to` equals wantBoundary.
void AddEdge(int pos, Word* to, bool useSegmenter, bool wantBoundary, unsigned short cost);
// Adds the one-gram value of w's lid to w's cost, saturating at 65535.
void AddOneGram(Word* w);
// Resets the search state of every word of the lattice; words and edges
// stay.
void ClearGraph(LatticeMap& map);
int KShortestPath(unsigned k, std::vector<std::vector<Word*>>& paths, std::vector<double>& costs);
// KShortestPath into lists kept for their storage (MSAforKSPInto).
int KShortestPathInto(unsigned k, std::vector<std::vector<Word*>>& paths,
                      std::vector<double>& costs);
// Same surface, reading, lid and rid.
bool WordEqual(const Word* a, const Word* b);

// 16-bit cost sums saturate instead of wrapping.
unsigned short SaturatedCostAdd(unsigned short cost, unsigned long long add);

#endif  // IME_CONVERTER_LATTICE_MAP_H_
