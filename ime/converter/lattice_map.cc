#include "ime/converter/lattice_map.h"

#include <climits>
#include <iterator>
#include <limits>

#include "ime/base/factory.h"
#include "ime/base/singleton.h"
#include "ime/base/word_allocator.h"
#include "ime/converter/connector.h"
#include "ime/converter/onegram.h"
#include "ime/converter/segmenter.h"

LatticeMap::~LatticeMap() {}

void LatticeMap::Initialize(unsigned n) {
  ++generation_;
  const unsigned slots = n + 5;  // wraps to 0 for n == (unsigned)-5
  end_heads_.insert(end_heads_.end(), slots, nullptr);
  end_tails_.insert(end_tails_.end(), slots, nullptr);
  begin_heads_.insert(begin_heads_.end(), slots, nullptr);
}

void LatticeMap::Clear() {
  ++generation_;
  end_heads_.clear();
  end_tails_.clear();
  begin_heads_.clear();
}

bool LatticeMap::Slot(int pos, size_t size, size_t* slot) {
  const long long s = static_cast<long long>(pos) + 2;
  if (s < 0 || static_cast<unsigned long long>(s) >= size) {
    return false;
  }
  *slot = static_cast<size_t>(s);
  return true;
}

void LatticeMap::Insert(int begin, int end, Word* w) {
  size_t b = 0;
  size_t e = 0;
  if (w == nullptr || !Slot(begin, begin_heads_.size(), &b) || !Slot(end, end_heads_.size(), &e)) {
    return;
  }
  w->nextBegin = begin_heads_[b];
  begin_heads_[b] = w;
  w->nextEnd = nullptr;
  if (end_tails_[e] == nullptr) {
    end_heads_[e] = w;
  } else {
    end_tails_[e]->nextEnd = w;
  }
  end_tails_[e] = w;
}

Word* LatticeMap::EndWords(int pos) const {
  size_t slot = 0;
  return Slot(pos, end_heads_.size(), &slot) ? end_heads_[slot] : nullptr;
}

Word* LatticeMap::EndTail(int pos) const {
  size_t slot = 0;
  return Slot(pos, end_tails_.size(), &slot) ? end_tails_[slot] : nullptr;
}

Word* LatticeMap::BeginWords(int pos) const {
  size_t slot = 0;
  return Slot(pos, begin_heads_.size(), &slot) ? begin_heads_[slot] : nullptr;
}

namespace NLP {
namespace Utility {

bool Graph::Initialize() {
  start_ = nullptr;
  end_ = nullptr;
  return true;
}

bool Graph::SetStartPoint(Word* s) {
  if (s == nullptr) {
    return false;
  }
  start_ = s;
  s->pathCosts.assign(1, static_cast<double>(s->cost));
  s->pathLinks.assign(1, std::pair<Word*, int>(nullptr, 0));
  s->done = 1;
  return true;
}

bool Graph::SetEndPoint(Word* e) {
  if (e == nullptr) {
    return false;
  }
  end_ = e;
  return true;
}

bool Graph::AddEdge(Word* from, Word* to, double cost) {
  if (from == nullptr || to == nullptr) {
    return false;
  }
  BackwardEdge* edge = Word::NewEdge();
  if (edge == nullptr) {
    return false;
  }
  edge->from = from;
  edge->cost = cost;
  edge->nextPathIndex = 0;
  edge->next = to->edges;
  to->edges = edge;
  to->edgeTwin = nullptr;
  return true;
}

namespace {

// The twin whose first path gives node's, when both edge lists are still
// as graph building made them (their newest edges agree).
Word* TwinOf(const Word* node) {
  Word* twin = node->edgeTwin;
  if (twin == nullptr || twin->edgeTwin != nullptr || node->edges == nullptr ||
      twin->edges == nullptr || node->edges->from != twin->edges->from ||
      node->edges->cost != twin->edges->cost) {
    return nullptr;
  }
  return twin;
}

}  // namespace

// The recursive enumeration of the k best paths, with the recursion on an
// explicit stack. A frame chooses its node's next paths: it scans the
// incoming edges in list order, and an edge whose source lacks the path it
// offers next first pushes a frame for that source; the scan resumes at the
// same edge when the source's frame is done. The costs and links are those
// of the recursive form: every candidate is the edge cost plus the source's
// path cost, and among equal candidates the edge earliest in the list (the
// one added last) wins.
bool Graph::Process(Word* v, unsigned k) {
  if (v == nullptr) {
    return false;
  }
  if (v->pathCosts.size() >= k) {
    return true;
  }
  if (v->done) {
    return false;
  }
  // Candidates are finite: every edge and word cost is.
  constexpr double kNone = std::numeric_limits<double>::infinity();
  const size_t base = frames_.size();
  frames_.push_back({v, k, v->edges, nullptr, kNone});
  while (frames_.size() > base) {
    Frame& f = frames_.back();
    Word* const node = f.node;
    BackwardEdge* e = f.edge;
    BackwardEdge* best = f.best;
    double best_cost = f.bestCost;
    Word* source = nullptr;
    if (node->pathCosts.empty() && best == nullptr && e == node->edges) {
      // A twin's first path comes through the edge from the source of the
      // twin's first path (the same scan would find it).
      Word* twin = TwinOf(node);
      if (twin != nullptr && twin->pathCosts.empty() && !twin->done) {
        frames_.push_back({twin, 1, twin->edges, nullptr, kNone});
        continue;
      }
      if (twin != nullptr && twin->pathLinks.empty()) {
        e = nullptr;  // no source has a path: neither has this word
      } else if (twin != nullptr) {
        Word* winner = twin->pathLinks[0].first;
        BackwardEdge* found = e;
        while (found != nullptr && found->from != winner) found = found->next;
        if (found != nullptr && !winner->pathCosts.empty()) {
          best = found;
          best_cost = found->cost + winner->pathCosts[0];
          e = nullptr;  // the scan is done
        }
      }
    }
    for (; e != nullptr; e = e->next) {
      Word* from = e->from;
      const uint32_t index = e->nextPathIndex;
      const std::vector<double>& paths = from->pathCosts;
      if (index < paths.size()) {
        // Equal costs keep the earlier edge: the one added last.
        const double candidate = e->cost + paths[index];
        if (candidate < best_cost) {
          best = e;
          best_cost = candidate;
        }
        continue;
      }
      if (from->done) {
        continue;
      }
      source = from;
      break;
    }
    if (source != nullptr) {
      // Resumed at the same edge once the source has the path.
      f.edge = e;
      f.best = best;
      f.bestCost = best_cost;
      frames_.push_back({source, e->nextPathIndex + 1, source->edges, nullptr, kNone});
      continue;
    }
    if (best == nullptr) {
      node->done = 1;
      frames_.pop_back();
      continue;
    }
    node->pathCosts.push_back(static_cast<double>(node->cost) + best_cost);
    node->pathLinks.emplace_back(best->from, static_cast<int>(best->nextPathIndex));
    ++best->nextPathIndex;
    if (node->done || node->pathCosts.size() >= f.want) {
      frames_.pop_back();
      continue;
    }
    f.edge = node->edges;
    f.best = nullptr;
    f.bestCost = kNone;
  }
  return v->pathCosts.size() >= k;
}

bool Graph::GetPath(Word* v, unsigned i, std::vector<Word*>& out) {
  // Walks the links twice: first to count the nodes, so that out grows
  // once, then to append them.
  size_t length = 0;
  bool complete = false;
  Word* w = v;
  unsigned index = i;
  while (w != nullptr && index < w->pathCosts.size() && index < w->pathLinks.size()) {
    ++length;
    if (w == start_ && index == 0) {
      complete = true;
      break;
    }
    const std::pair<Word*, int> link = w->pathLinks[index];
    if (link.second < 0) break;
    w = link.first;
    index = static_cast<unsigned>(link.second);
  }
  out.reserve(out.size() + length);
  for (size_t n = 0; n < length; ++n) {
    out.push_back(v);
    if (n + 1 < length) {
      const std::pair<Word*, int> link = v->pathLinks[i];
      v = link.first;
      i = static_cast<unsigned>(link.second);
    }
  }
  return complete;
}

int Graph::MSAforKSP(unsigned k, std::vector<std::vector<Word*>>& paths,
                     std::vector<double>& costs) {
  std::vector<std::vector<Word*>> found;
  std::vector<double> found_costs;
  const int result = MSAforKSPInto(k, found, found_costs);
  paths.insert(paths.end(), std::make_move_iterator(found.begin()),
               std::make_move_iterator(found.end()));
  costs.insert(costs.end(), found_costs.begin(), found_costs.end());
  return result;
}

int Graph::MSAforKSPInto(unsigned k, std::vector<std::vector<Word*>>& paths,
                         std::vector<double>& costs) {
  costs.clear();
  size_t kept = 0;
  if (start_ == nullptr || end_ == nullptr) {
    paths.resize(0);
    return -1;
  }
  Process(end_, k);
  int appended = 0;
  if (!end_->pathCosts.empty() && k != 0) {
    const size_t count = std::min<size_t>(k, end_->pathCosts.size());
    if (paths.size() < count) paths.resize(count);
    for (unsigned i = 0; i < count; ++i) {
      paths[i].clear();
      if (!GetPath(end_, i, paths[i])) {
        appended = 0;
        break;
      }
      costs.push_back(end_->pathCosts[i]);
      ++appended;
      kept = i + 1;
    }
  }
  // Lists past the paths found are dropped; their storage goes with them
  // only when the search found fewer paths than before.
  paths.resize(kept);
  return appended;
}

int Graph::MSAforKSP(unsigned k, std::vector<std::vector<Word*>>& paths) {
  std::vector<double> costs;
  return MSAforKSP(k, paths, costs);
}

}  // namespace Utility
}  // namespace NLP

namespace {

LatticeMap g_lattice_map;
NLP::Utility::Graph g_graph;

uint16_t ConnectionCost(unsigned short rid, unsigned short lid) {
  ConnectorInterface* connector = ConnectorFactory::GetConnector();
  return connector == nullptr ? 65535 : connector->GetConnectionCost(rid, lid);
}

}  // namespace

LatticeMap& GetConverterLatticeMap() { return g_lattice_map; }

NLP::Utility::Graph& GetConverterGraph() { return g_graph; }

void ReleaseConverterGraph() {
  g_lattice_map.Clear();
  g_graph.Initialize();
}

unsigned short SaturatedCostAdd(unsigned short cost, unsigned long long add) {
  const unsigned long long sum = static_cast<unsigned long long>(cost) + add;
  return sum > 65535 ? 65535 : static_cast<unsigned short>(sum);
}

bool AddEdge(Word* from, Word* to, unsigned short cost) {
  if (from == nullptr || to == nullptr) {
    return false;
  }
  if (cost == 65535) {
    cost = ConnectionCost(from->rid, to->lid);
  }
  return g_graph.AddEdge(from, to, static_cast<double>(cost));
}

namespace {

// A map from a 16-bit id to a 32-bit value over 256 entries, emptied in
// one step; Find returns null once it is full.
class SmallIdMap {
 public:
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  void Clear() {
    if (++stamp_ == 0) {
      for (uint32_t& s : stamps_) s = 0;
      stamp_ = 1;
    }
  }
  // The value of id (kNone when new), or null when the map is full.
  uint32_t* Find(unsigned short id) {
    size_t h = id % kSlots;
    for (size_t probe = 0; probe < kSlots; ++probe, h = (h + 1) % kSlots) {
      if (stamps_[h] != stamp_) {
        stamps_[h] = stamp_;
        ids_[h] = id;
        values_[h] = kNone;
        return &values_[h];
      }
      if (ids_[h] == id) return &values_[h];
    }
    return nullptr;
  }

 private:
  static constexpr size_t kSlots = 256;
  uint32_t stamp_ = 1;
  uint32_t stamps_[kSlots] = {};
  uint16_t ids_[kSlots] = {};
  uint32_t values_[kSlots] = {};
};

// The connection costs into the words that begin at one position. The
// words ending there are walked once; each distinct pair of their right id
// and a new word's left id is costed once.
class PositionCosts {
 public:
  // The costs into a word with this lid from the words ending at pos: the
  // i-th word (words()) costs For(...)[rid_index()[i]].
  // *leader is the first word given edges of these costs at this position
  // (null before it), or null when the costs are not shared.
  const uint16_t* For(const LatticeMap& map, int pos, ConnectorInterface* connector,
                      unsigned short lid, Word*** leader) {
    Prepare(map, pos, connector);
    uint32_t* slot = lids_.Find(lid);
    if (slot != nullptr && *slot != SmallIdMap::kNone) {
      *leader = &leaders_[*slot / std::max<size_t>(rids_.size(), 1)];
      return costs_.data() + *slot;
    }
    const uint32_t offset = static_cast<uint32_t>(costs_.size());
    for (unsigned short rid : rids_) {
      costs_.push_back(connector == nullptr ? 65535 : connector->GetConnectionCost(rid, lid));
    }
    *leader = nullptr;
    if (slot != nullptr) {
      *slot = offset;
      leaders_.resize(offset / std::max<size_t>(rids_.size(), 1) + 1, nullptr);
      *leader = &leaders_.back();
    }
    return costs_.data() + offset;
  }
  const std::vector<Word*>& words() const { return words_; }
  const std::vector<uint16_t>& rid_index() const { return rid_index_; }

 private:
  void Prepare(const LatticeMap& map, int pos, ConnectorInterface* connector) {
    Word* tail = map.EndTail(pos);
    if (generation_ == map.generation() && pos_ == pos && tail_ == tail &&
        connector_ == connector) {
      return;
    }
    generation_ = map.generation();
    pos_ = pos;
    tail_ = tail;
    connector_ = connector;
    words_.clear();
    rid_index_.clear();
    rids_.clear();
    costs_.clear();
    leaders_.clear();
    lids_.Clear();
    SmallIdMap& rid_slots = rid_slots_;
    rid_slots.Clear();
    for (Word* w = map.EndWords(pos); w != nullptr; w = w->nextEnd) {
      words_.push_back(w);
      uint32_t* slot = rid_slots.Find(w->rid);
      uint32_t r = slot != nullptr ? *slot : SmallIdMap::kNone;
      if (r == SmallIdMap::kNone && slot == nullptr) {
        r = 0;
        while (r < rids_.size() && rids_[r] != w->rid) ++r;
        if (r == rids_.size()) rids_.push_back(w->rid);
      } else if (r == SmallIdMap::kNone) {
        r = static_cast<uint32_t>(rids_.size());
        rids_.push_back(w->rid);
        *slot = r;
      }
      rid_index_.push_back(static_cast<uint16_t>(r));
    }
  }

  uint64_t generation_ = ~uint64_t{0};
  int pos_ = INT_MIN;
  const Word* tail_ = nullptr;
  const ConnectorInterface* connector_ = nullptr;
  std::vector<Word*> words_;
  std::vector<uint16_t> rid_index_;  // per word, its rid's place in rids_
  std::vector<uint16_t> rids_;       // distinct, in first-seen order
  std::vector<uint16_t> costs_;      // one run of rids_.size() costs per lid
  std::vector<Word*> leaders_;       // per run, the first word given its edges
  SmallIdMap lids_;                  // lid -> offset of its run in costs_
  SmallIdMap rid_slots_;             // rid -> place in rids_
};

PositionCosts g_position_costs;

// Edges from words[i] at costs[index[i]], pushed in order on the front of
// the list at head; take gives each edge.
template <typename Take>
BackwardEdge* LinkEdges(Take take, Word* const* words, const uint16_t* index,
                        const uint16_t* costs, size_t count, BackwardEdge* head) {
  for (size_t i = 0; i < count; ++i) {
    BackwardEdge* edge = take();
    if (edge == nullptr) continue;
    edge->from = words[i];
    edge->cost = static_cast<double>(costs[index[i]]);
    edge->nextPathIndex = 0;
    edge->next = head;
    head = edge;
  }
  return head;
}

}  // namespace

void AddEdge(int pos, Word* to, bool useSegmenter, bool wantBoundary, unsigned short cost) {
  if (to == nullptr) {
    return;
  }
  EdgeAllocatorInterface* allocator = EdgeAllocatorFactory::GetEdgeAllocator();
  if (allocator == nullptr) {
    return;
  }
  if (!useSegmenter && cost == 65535) {
    Word** leader = nullptr;
    ConnectorInterface* connector = ConnectorFactory::GetConnector();
    const uint16_t* costs = g_position_costs.For(g_lattice_map, pos, connector, to->lid, &leader);
    // Words that get all their edges here, from the same costs, are twins.
    const bool fresh = to->edges == nullptr;
    // Plain pointers: the allocator's calls cannot move the lists.
    Word* const* words = g_position_costs.words().data();
    const uint16_t* index = g_position_costs.rid_index().data();
    const size_t count = g_position_costs.words().size();
    BackwardEdge* head = to->edges;
    // The process's own pool is asked directly, any other allocator
    // through its interface.
    EdgeAllocator* const pool = Singleton<EdgeAllocator>::Peek();
    if (pool != nullptr && allocator == pool) {
      head = LinkEdges([pool] { return pool->Take(); }, words, index, costs, count, head);
    } else {
      head = LinkEdges([allocator] { return allocator->NewEdge(); }, words, index, costs, count,
                       head);
    }
    to->edges = head;
    to->edgeTwin = nullptr;
    if (fresh && leader != nullptr && head != nullptr) {
      if (*leader == nullptr) {
        *leader = to;
      } else {
        to->edgeTwin = *leader;
      }
    }
    return;
  }
  SegmenterInterface* segmenter = useSegmenter ? SegmenterFactory::GetSegmenter() : nullptr;
  ConnectorInterface* connector = cost == 65535 ? ConnectorFactory::GetConnector() : nullptr;
  for (Word* w = g_lattice_map.EndWords(pos); w != nullptr; w = w->nextEnd) {
    if (useSegmenter && segmenter != nullptr &&
        segmenter->IsBoundary(w->rid, to->lid) != wantBoundary) {
      continue;
    }
    uint16_t c = cost;
    if (cost == 65535) {
      c = connector == nullptr ? 65535 : connector->GetConnectionCost(w->rid, to->lid);
    }
    g_graph.AddEdge(w, to, static_cast<double>(c));
  }
}

void AddOneGram(Word* w) {
  if (w == nullptr) {
    return;
  }
  OneGramInterface* onegram = OneGramFactory::GetOneGramClass();
  if (onegram == nullptr) {
    return;
  }
  w->cost = SaturatedCostAdd(w->cost, onegram->GetOneGramValue(w->lid));
}

void ClearGraph(LatticeMap& map) {
  const int last = static_cast<int>(map.size()) - 2;
  for (int pos = -2; pos < last; ++pos) {
    for (Word* w = map.BeginWords(pos); w != nullptr; w = w->nextBegin) {
      w->done = 0;
      w->pathCosts.clear();
      w->pathLinks.clear();
      for (BackwardEdge* e = w->edges; e != nullptr; e = e->next) {
        e->nextPathIndex = 0;
      }
    }
  }
}

int KShortestPath(unsigned k, std::vector<std::vector<Word*>>& paths, std::vector<double>& costs) {
  return g_graph.MSAforKSP(k, paths, costs);
}

int KShortestPathInto(unsigned k, std::vector<std::vector<Word*>>& paths,
                      std::vector<double>& costs) {
  return g_graph.MSAforKSPInto(k, paths, costs);
}

bool WordEqual(const Word* a, const Word* b) {
  if (a == nullptr || b == nullptr) {
    return a == b;
  }
  return a->surface == b->surface && a->reading == b->reading && a->lid == b->lid &&
         a->rid == b->rid;
}
