#include "ime/converter/lattice_map.h"

#include "ime/base/factory.h"
#include "ime/converter/connector.h"
#include "ime/converter/onegram.h"
#include "ime/converter/segmenter.h"

LatticeMap::~LatticeMap() {}

void LatticeMap::Initialize(unsigned n) {
  const unsigned slots = n + 5;  // wraps to 0 for n == (unsigned)-5
  end_heads_.insert(end_heads_.end(), slots, nullptr);
  end_tails_.insert(end_tails_.end(), slots, nullptr);
  begin_heads_.insert(begin_heads_.end(), slots, nullptr);
}

void LatticeMap::Clear() {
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
  return true;
}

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
  while (v->pathCosts.size() < k) {
    BackwardEdge* best = nullptr;
    double best_cost = 0.0;
    for (BackwardEdge* e = v->edges; e != nullptr; e = e->next) {
      if (!Process(e->from, e->nextPathIndex + 1)) {
        continue;
      }
      const double candidate = e->cost + e->from->pathCosts[e->nextPathIndex];
      // Equal costs keep the earlier edge: the one added last.
      if (best == nullptr || candidate < best_cost) {
        best = e;
        best_cost = candidate;
      }
    }
    if (best == nullptr) {
      v->done = 1;
      break;
    }
    v->pathCosts.push_back(static_cast<double>(v->cost) + best_cost);
    v->pathLinks.emplace_back(best->from, static_cast<int>(best->nextPathIndex));
    ++best->nextPathIndex;
    if (v->done) {
      break;
    }
  }
  return v->pathCosts.size() >= k;
}

bool Graph::GetPath(Word* v, unsigned i, std::vector<Word*>& out) {
  while (true) {
    if (v == nullptr || i >= v->pathCosts.size() || i >= v->pathLinks.size()) {
      return false;
    }
    out.push_back(v);
    if (v == start_ && i == 0) {
      return true;
    }
    const std::pair<Word*, int> link = v->pathLinks[i];
    if (link.second < 0) {
      return false;
    }
    v = link.first;
    i = static_cast<unsigned>(link.second);
  }
}

int Graph::MSAforKSP(unsigned k, std::vector<std::vector<Word*>>& paths,
                     std::vector<double>& costs) {
  if (start_ == nullptr || end_ == nullptr) {
    return -1;
  }
  Process(end_, k);
  if (end_->pathCosts.empty() || k == 0) {
    return 0;
  }
  int appended = 0;
  for (unsigned i = 0; i < k && i < end_->pathCosts.size(); ++i) {
    std::vector<Word*> path;
    if (!GetPath(end_, i, path)) {
      return 0;
    }
    paths.push_back(std::move(path));
    costs.push_back(end_->pathCosts[i]);
    ++appended;
  }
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

void AddEdge(int pos, Word* to, bool useSegmenter, bool wantBoundary, unsigned short cost) {
  if (to == nullptr) {
    return;
  }
  SegmenterInterface* segmenter = useSegmenter ? SegmenterFactory::GetSegmenter() : nullptr;
  for (Word* w = g_lattice_map.EndWords(pos); w != nullptr; w = w->nextEnd) {
    if (useSegmenter && segmenter != nullptr &&
        segmenter->IsBoundary(w->rid, to->lid) != wantBoundary) {
      continue;
    }
    const unsigned short c = cost == 65535 ? ConnectionCost(w->rid, to->lid) : cost;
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

bool WordEqual(const Word* a, const Word* b) {
  if (a == nullptr || b == nullptr) {
    return a == b;
  }
  return a->surface == b->surface && a->reading == b->reading && a->lid == b->lid &&
         a->rid == b->rid;
}
