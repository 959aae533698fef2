/*
 * Checks the word lattice, the k-best path search and the free functions that draw on the
 * connection, segmenter and one-gram costs. Small hand-built graphs pin path order, ties, costs
 * and end conditions with sums that can be added by eye. Random graphs are searched twice, by the
 * graph's own methods and by RecursiveProcess, a plain recursive form that works on the same
 * fields of the words and edges, with the search state reset in between. After such a reset the
 * start point has to be set again, because its one path is part of the state that was cleared.
 * Tests that use the process-wide lattice clear it first, since Initialize appends to what is
 * there.
 */
#include "ime/converter/lattice_map.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ime/converter/converter_test_util.h"

namespace {

using converter_test::MakeWord;
using converter_test::ScopedCostModel;

// Paths list the end node first, so the names read from "E" back to "S".
std::vector<std::string> Surfaces(const std::vector<Word*>& path) {
  std::vector<std::string> out;
  for (const Word* w : path) out.push_back(w->surface);
  return out;
}

// Follows nextEnd, while BeginList follows nextBegin. A word stands in both chains at once, so the
// two lists may order the same words differently.
std::vector<std::string> EndList(const LatticeMap& map, int pos) {
  std::vector<std::string> out;
  for (Word* w = map.EndWords(pos); w != nullptr; w = w->nextEnd) out.push_back(w->surface);
  return out;
}

std::vector<std::string> BeginList(const LatticeMap& map, int pos) {
  std::vector<std::string> out;
  for (Word* w = map.BeginWords(pos); w != nullptr; w = w->nextBegin) out.push_back(w->surface);
  return out;
}

class LatticeMapTest : public ::testing::Test {
 protected:
  ScopedCostModel model_;
};

// Ends are appended at the tail and begins pushed at the head. The end order matters beyond this
// test: AddEdge from a position walks the end list and pushes every edge on the front, so this
// order settles which of two equally cheap paths comes first.
TEST_F(LatticeMapTest, ListsKeepInsertionOrderForEndsAndNewestFirstForBegins) {
  LatticeMap map;
  map.Initialize(6);
  // 6 + 5 slots, for positions -2 to 8.
  EXPECT_EQ(map.size(), 11u);
  map.Insert(0, 3, MakeWord("a", "a", 0, 0, 0));
  map.Insert(0, 6, MakeWord("b", "b", 0, 0, 0));
  map.Insert(3, 6, MakeWord("c", "c", 0, 0, 0));
  map.Insert(-2, -1, MakeWord("start", "", 0, 0, 0));

  EXPECT_EQ(BeginList(map, 0), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(EndList(map, 6), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(EndList(map, 3), (std::vector<std::string>{"a"}));
  EXPECT_EQ(BeginList(map, -2), (std::vector<std::string>{"start"}));
  EXPECT_EQ(map.EndWords(4), nullptr);
}

TEST_F(LatticeMapTest, OutOfRangePositionsInsertAndAnswerNothing) {
  LatticeMap map;
  map.Initialize(2);  // positions -2 .. 4
  Word* w = MakeWord("x", "x", 0, 0, 0);
  map.Insert(1, 5, w);   // end beyond the lists
  map.Insert(-3, 0, w);  // begin before them
  // Both refused inserts had one valid position, begin 1 and end 0. The scan shows that neither
  // half was linked, so a word is in both lists or in none.
  for (int pos = -2; pos <= 4; ++pos) {
    EXPECT_EQ(map.BeginWords(pos), nullptr) << pos;
    EXPECT_EQ(map.EndWords(pos), nullptr) << pos;
  }
  EXPECT_EQ(map.BeginWords(5), nullptr);
  EXPECT_EQ(map.EndWords(-3), nullptr);
  // Position 4 is the last slot: size 7 minus 3.
  map.Insert(2, 4, w);
  EXPECT_EQ(map.BeginWords(2), w);
  EXPECT_EQ(map.EndWords(4), w);
}

TEST_F(LatticeMapTest, InitializeAppendsAndClearEmpties) {
  LatticeMap map;
  // The unsigned sum wraps, so n + 5 is 0 and no slot is appended.
  map.Initialize(static_cast<unsigned>(-5));
  EXPECT_EQ(map.size(), 0u);
  map.Initialize(1);
  // A second Initialize without Clear adds to the slots already there: 6 + 6 = 12.
  map.Initialize(1);
  EXPECT_EQ(map.size(), 12u);
  map.Clear();
  EXPECT_EQ(map.size(), 0u);
  EXPECT_EQ(map.BeginWords(-2), nullptr);
}

// Builds start -> BOS -> ... -> EOS -> end on a local graph.
class GraphTest : public ::testing::Test {
 protected:
  // Leaves BOS and EOS unconnected, so that a test supplies the middle of the graph itself. The
  // random test calls this again by hand to begin each further round with new nodes.
  void SetUp() override {
    start_ = MakeWord("S", "", 0, 0, 0);
    bos_ = MakeWord("BOS", "BOS", 0, 0, 0);
    eos_ = MakeWord("EOS", "EOS", 0, 0, 0);
    end_ = MakeWord("E", "", 0, 0, 0);
    graph_.Initialize();
    ASSERT_TRUE(graph_.SetStartPoint(start_));
    ASSERT_TRUE(graph_.SetEndPoint(end_));
    ASSERT_TRUE(graph_.AddEdge(start_, bos_, 0));
    ASSERT_TRUE(graph_.AddEdge(eos_, end_, 0));
  }

  ScopedCostModel model_;
  NLP::Utility::Graph graph_;
  Word* start_ = nullptr;
  Word* bos_ = nullptr;
  Word* eos_ = nullptr;
  Word* end_ = nullptr;
};

// A path costs its edges plus its words: D is 0 + 30 + 2 = 32, A then C is 5 + 10 + 7 + 20 + 3 =
// 45, and B is 1 + 50 + 4 = 55. The cheapest first edge but one, into B, leads to the dearest
// path, so the order has to come from whole sums.
TEST_F(GraphTest, FewerPathsThanAskedComeBestFirstWithTheirCosts) {
  Word* a = MakeWord("A", "a", 0, 0, 10);
  Word* b = MakeWord("B", "b", 0, 0, 50);
  Word* c = MakeWord("C", "c", 0, 0, 20);
  Word* d = MakeWord("D", "d", 0, 0, 30);
  graph_.AddEdge(bos_, a, 5);
  graph_.AddEdge(bos_, b, 1);
  graph_.AddEdge(bos_, d, 0);
  graph_.AddEdge(a, c, 7);
  graph_.AddEdge(c, eos_, 3);
  graph_.AddEdge(b, eos_, 4);
  graph_.AddEdge(d, eos_, 2);

  std::vector<std::vector<Word*>> paths;
  std::vector<double> costs;
  // Five paths are asked for but three exist; the return value counts the paths found.
  ASSERT_EQ(graph_.MSAforKSP(5, paths, costs), 3);
  EXPECT_EQ(costs, (std::vector<double>{32, 45, 55}));
  EXPECT_EQ(Surfaces(paths[0]), (std::vector<std::string>{"E", "EOS", "D", "BOS", "S"}));
  EXPECT_EQ(Surfaces(paths[1]), (std::vector<std::string>{"E", "EOS", "C", "A", "BOS", "S"}));
  EXPECT_EQ(Surfaces(paths[2]), (std::vector<std::string>{"E", "EOS", "B", "BOS", "S"}));

  // The form without costs gives the same paths.
  std::vector<std::vector<Word*>> again;
  EXPECT_EQ(graph_.MSAforKSP(5, again), 3);
  EXPECT_EQ(again, paths);
}

TEST_F(GraphTest, LaterPathsReuseTheSecondBestPathsOfPredecessors) {
  // Two choices after BOS, two before EOS: four sentences.
  Word* a1 = MakeWord("a1", "a", 0, 0, 1);
  Word* a2 = MakeWord("a2", "a", 0, 0, 2);
  Word* mid = MakeWord("m", "m", 0, 0, 0);
  Word* b1 = MakeWord("b1", "b", 0, 0, 10);
  Word* b2 = MakeWord("b2", "b", 0, 0, 20);
  graph_.AddEdge(bos_, a1, 0);
  graph_.AddEdge(bos_, a2, 0);
  graph_.AddEdge(a1, mid, 0);
  graph_.AddEdge(a2, mid, 0);
  graph_.AddEdge(mid, b1, 0);
  graph_.AddEdge(mid, b2, 0);
  graph_.AddEdge(b1, eos_, 0);
  graph_.AddEdge(b2, eos_, 0);

  std::vector<std::vector<Word*>> paths;
  std::vector<double> costs;
  ASSERT_EQ(graph_.MSAforKSP(4, paths, costs), 4);
  // The sums are 1 + 10, 2 + 10, 1 + 20 and 2 + 20.
  EXPECT_EQ(costs, (std::vector<double>{11, 12, 21, 22}));
  const std::vector<std::vector<std::string>> expected = {
      {"E", "EOS", "b1", "m", "a1", "BOS", "S"},
      {"E", "EOS", "b1", "m", "a2", "BOS", "S"},
      {"E", "EOS", "b2", "m", "a1", "BOS", "S"},
      {"E", "EOS", "b2", "m", "a2", "BOS", "S"},
  };
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Surfaces(paths[i]), expected[i]) << i;
  // Four paths were asked of the end, yet "m" stores just its two. The edges into b1 and b2 read
  // the same stored entries, each edge with its own nextPathIndex.
  EXPECT_EQ(mid->pathCosts, (std::vector<double>{1, 2}));
}

// New edges go on the front of the list and a candidate has to be strictly cheaper to replace the
// best so far, so the newest edge is met first and keeps a tie.
TEST_F(GraphTest, EqualCostsPreferTheEdgeAddedLast) {
  Word* x = MakeWord("X", "x", 0, 0, 10);
  Word* y = MakeWord("Y", "y", 0, 0, 10);
  graph_.AddEdge(bos_, x, 0);
  graph_.AddEdge(bos_, y, 0);
  graph_.AddEdge(x, eos_, 0);
  graph_.AddEdge(y, eos_, 0);  // added later: wins the tie

  std::vector<std::vector<Word*>> paths;
  std::vector<double> costs;
  ASSERT_EQ(graph_.MSAforKSP(2, paths, costs), 2);
  EXPECT_EQ(costs, (std::vector<double>{10, 10}));
  // Index 2 is the word before "E" and "EOS".
  EXPECT_EQ(paths[0][2], y);
  EXPECT_EQ(paths[1][2], x);
}

// EOS has no incoming edge, so its scan finds no candidate and it is marked done. The end node
// then loses its one edge's offer and is done as well, which makes a later request fail at once
// instead of scanning again.
TEST_F(GraphTest, EndWithoutIncomingPathYieldsNothingAndIsDone) {
  Word* lone = MakeWord("L", "l", 0, 0, 0);
  graph_.AddEdge(bos_, lone, 0);  // nothing reaches EOS
  std::vector<std::vector<Word*>> paths;
  std::vector<double> costs;
  EXPECT_EQ(graph_.MSAforKSP(3, paths, costs), 0);
  EXPECT_TRUE(paths.empty());
  EXPECT_TRUE(end_->done);
  EXPECT_TRUE(eos_->done);
}

// Zero paths and no answer are told apart: k = 0 on a complete graph returns 0, while a graph
// without a start or end returns -1.
TEST_F(GraphTest, KZeroAndMissingEndPointsGiveNoPaths) {
  graph_.AddEdge(bos_, eos_, 0);
  std::vector<std::vector<Word*>> paths;
  std::vector<double> costs;
  EXPECT_EQ(graph_.MSAforKSP(0, paths, costs), 0);
  EXPECT_TRUE(paths.empty());

  NLP::Utility::Graph empty;
  EXPECT_TRUE(empty.Initialize());
  EXPECT_EQ(empty.MSAforKSP(1, paths, costs), -1);
  EXPECT_FALSE(empty.SetStartPoint(nullptr));
  EXPECT_FALSE(empty.SetEndPoint(nullptr));
  EXPECT_FALSE(empty.AddEdge(nullptr, eos_, 0));
  EXPECT_FALSE(empty.AddEdge(bos_, nullptr, 0));
  ASSERT_TRUE(empty.SetStartPoint(start_));
  EXPECT_EQ(empty.MSAforKSP(1, paths, costs), -1);  // no end yet
}

// Setting the start point replaces whatever paths the word held with a single one of cost 7. It
// has no predecessor and is done from the outset, so asking for a second path fails without
// looking at edges.
TEST_F(GraphTest, StartPointHasExactlyOnePathOfItsOwnCost) {
  start_->cost = 7;
  start_->pathCosts = {1, 2, 3};
  ASSERT_TRUE(graph_.SetStartPoint(start_));
  EXPECT_EQ(start_->pathCosts, (std::vector<double>{7}));
  ASSERT_EQ(start_->pathLinks.size(), 1u);
  EXPECT_EQ(start_->pathLinks[0].first, nullptr);
  EXPECT_TRUE(start_->done);
  EXPECT_FALSE(graph_.Process(start_, 2));
}

TEST_F(GraphTest, GetPathFailsForAMissingPath) {
  graph_.AddEdge(bos_, eos_, 0);
  ASSERT_TRUE(graph_.Process(end_, 1));
  std::vector<Word*> out;
  EXPECT_FALSE(graph_.GetPath(end_, 1, out));
  EXPECT_FALSE(graph_.GetPath(nullptr, 0, out));
  // GetPath appends, so the list is emptied before a whole path is compared.
  out.clear();
  EXPECT_TRUE(graph_.GetPath(end_, 0, out));
  EXPECT_EQ(Surfaces(out), (std::vector<std::string>{"E", "EOS", "BOS", "S"}));
}

// The k-best enumeration in its recursive form, over the same search state:
// what the search must produce, node by node.
bool RecursiveProcess(Word* v, unsigned k) {
  // Stored paths are counted before done is looked at: a node that is done still answers for the
  // paths it has, and fails just for more.
  if (v->pathCosts.size() >= k) return true;
  if (v->done) return false;
  while (v->pathCosts.size() < k) {
    BackwardEdge* best = nullptr;
    double best_cost = 0.0;
    for (BackwardEdge* e = v->edges; e != nullptr; e = e->next) {
      // Reading path i of the source needs i + 1 stored paths. A false answer means this edge has
      // used up its source and offers nothing more. The recursion ends because the graph has no
      // cycles and the start node already has its path.
      if (!RecursiveProcess(e->from, e->nextPathIndex + 1)) continue;
      const double candidate = e->cost + e->from->pathCosts[e->nextPathIndex];
      // The strict comparison keeps the first edge of a tie, which is the one added last. With <=
      // the oldest edge would win and the order of equal paths would change.
      if (best == nullptr || candidate < best_cost) {
        best = e;
        best_cost = candidate;
      }
    }
    if (best == nullptr) {
      // No edge can offer another path, and none will later unless the search state is reset, so
      // the node is closed for good.
      v->done = 1;
      break;
    }
    // The source's path cost already includes the source's own cost, so just this node's cost is
    // added. For b1 after "m" that is 10 + 1 = 11.
    v->pathCosts.push_back(v->cost + best_cost);
    v->pathLinks.emplace_back(best->from, static_cast<int>(best->nextPathIndex));
    // Advanced after the link is stored, since the link must name the path that was used. The next
    // scan then weighs this edge by its source's following path.
    ++best->nextPathIndex;
  }
  return v->pathCosts.size() >= k;
}

// The search state of every node and edge, to compare two searches.
struct SearchState {
  std::vector<std::vector<double>> costs;
  std::vector<std::vector<std::pair<Word*, int>>> links;
  std::vector<int> done;
  // The nextPathIndex of the edges, node after node in list order. Two searches could agree on
  // costs and links and still differ here, which would show up when more paths are asked for.
  std::vector<uint32_t> next;
  bool operator==(const SearchState& o) const {
    return costs == o.costs && links == o.links && done == o.done && next == o.next;
  }
};

SearchState Snapshot(const std::vector<Word*>& nodes) {
  SearchState s;
  for (const Word* w : nodes) {
    s.costs.push_back(w->pathCosts);
    s.links.push_back(w->pathLinks);
    s.done.push_back(w->done);
    for (const BackwardEdge* e = w->edges; e != nullptr; e = e->next) {
      s.next.push_back(e->nextPathIndex);
    }
  }
  return s;
}

// Edges stay in place, but the start node's path goes too. SetStartPoint must follow, or the start
// node, having no edges, would be found to have no path and the whole search would come up empty.
void ResetSearch(const std::vector<Word*>& nodes) {
  for (Word* w : nodes) {
    w->done = 0;
    w->pathCosts.clear();
    w->pathLinks.clear();
    for (BackwardEdge* e = w->edges; e != nullptr; e = e->next) e->nextPathIndex = 0;
  }
}

TEST_F(GraphTest, RandomLatticesGiveTheRecursiveSearchsPathsAndTies) {
  // The fixed seed makes the rounds the same in every run, so a reported round can be repeated.
  std::mt19937 rng(7);
  for (int round = 0; round < 60; ++round) {
    // Layers of words between BOS and EOS; small costs make ties common.
    std::vector<Word*> nodes = {start_, bos_};
    std::vector<std::vector<Word*>> layers = {{bos_}};
    const int depth = 1 + static_cast<int>(rng() % 7);
    for (int l = 0; l < depth; ++l) {
      std::vector<Word*> layer;
      const int width = 1 + static_cast<int>(rng() % 4);
      for (int i = 0; i < width; ++i) {
        Word* w = MakeWord("w", "w", 0, 0, static_cast<unsigned short>(rng() % 3));
        nodes.push_back(w);
        layer.push_back(w);
        // Edges from earlier layers, some of them missing.
        for (size_t back = 0; back < layers.size(); ++back) {
          for (Word* from : layers[back]) {
            // About one edge in three is left out, so some words cannot be reached at all and the
            // search has to deal with sources that are done with no path.
            if (rng() % 3 != 0) graph_.AddEdge(from, w, static_cast<double>(rng() % 3));
          }
        }
      }
      // The layer is added after its words are linked, so no word gets an edge from its own layer
      // and the graph stays free of cycles.
      layers.push_back(layer);
    }
    // Starts at 1 to leave out BOS, so a path to EOS holds at least one word.
    for (size_t back = 1; back < layers.size(); ++back) {
      for (Word* from : layers[back]) {
        if (rng() % 4 != 0) graph_.AddEdge(from, eos_, static_cast<double>(rng() % 2));
      }
    }
    nodes.push_back(eos_);
    nodes.push_back(end_);

    // Asked once, then for more paths, as the converter's callers do.
    const unsigned first = 1 + rng() % 4;
    const unsigned more = first + rng() % 20;
    std::vector<std::vector<Word*>> paths;
    std::vector<double> costs;
    graph_.MSAforKSP(first, paths, costs);
    // MSAforKSP appends: the second call puts its paths, the earlier ones included, behind those
    // of the first. This count marks where they begin.
    const size_t first_found = paths.size();
    graph_.MSAforKSP(more, paths, costs);
    const SearchState iterative = Snapshot(nodes);

    ResetSearch(nodes);
    ASSERT_TRUE(graph_.SetStartPoint(start_));
    // Asked in the same two steps as the iterative search, so that both grow their stored paths
    // the same way.
    RecursiveProcess(end_, first);
    RecursiveProcess(end_, more);
    EXPECT_TRUE(Snapshot(nodes) == iterative) << "round " << round;

    // The same state is searched from scratch into reused lists.
    ResetSearch(nodes);
    ASSERT_TRUE(graph_.SetStartPoint(start_));
    // Three lists of five nulls and two costs that belong to no path: leftovers would make the
    // comparison below fail, whether the lists have to shrink or grow.
    std::vector<std::vector<Word*>> reused(3, std::vector<Word*>(5, nullptr));
    std::vector<double> reused_costs = {1, 2};
    graph_.MSAforKSPInto(first, reused, reused_costs);
    graph_.MSAforKSPInto(more, reused, reused_costs);
    // The second call's paths, in place of what the lists held.
    const std::vector<std::vector<Word*>> expected(paths.begin() + first_found, paths.end());
    const std::vector<double> expected_costs(costs.begin() + first_found, costs.end());
    EXPECT_EQ(reused, expected) << "round " << round;
    EXPECT_EQ(reused_costs, expected_costs) << "round " << round;

    // A fresh frame for the next round.
    Word::ResetMemory();
    // The reset frees the words that the fixture and the graph still point to. New end points are
    // set before the next round adds an edge.
    SetUp();
  }
}

// A path of 100,000 words searched on a thread with a 256 KiB stack: the
// search keeps its own stack.
TEST_F(GraphTest, APathOfAnyLengthNeedsNoDeepStack) {
  const int kWords = 100000;
  Word* previous = bos_;
  for (int i = 0; i < kWords; ++i) {
    Word* w = MakeWord("w", "w", 0, 0, 1);
    graph_.AddEdge(previous, w, 0);
    // Parallel edges between the same two words count as separate paths, so the number of paths
    // doubles with every word while the search still stores just those asked for.
    graph_.AddEdge(previous, w, 1);  // a second path through every word
    previous = w;
  }
  graph_.AddEdge(previous, eos_, 0);
  // Carries the results out of the thread, where gtest assertions would not stop the test body.
  struct Job {
    NLP::Utility::Graph* graph;
    int found;
    size_t length;
    std::vector<double> costs;
  } job{&graph_, -1, 0, {}};
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  // 262,144 bytes for 100,000 words is under 3 bytes a word, so one call level per word could not
  // fit.
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void* arg) -> void* {
                  Job* j = static_cast<Job*>(arg);
                  std::vector<std::vector<Word*>> paths;
                  j->found = j->graph->MSAforKSP(3, paths, j->costs);
                  if (!paths.empty()) j->length = paths[0].size();
                  return nullptr;
                },
                &job),
            0);
  // The thread writes into job, which lives in this function, so it must have ended before job is
  // read.
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(job.found, 3);
  EXPECT_EQ(job.length, static_cast<size_t>(kWords) + 4);  // end, EOS, the words, BOS, start
  // The best path takes the free edge throughout and costs 1 per word. The next ones take the
  // dearer edge at a single word, and since many such paths tie, the second and third cost the
  // same.
  EXPECT_EQ(job.costs, (std::vector<double>{kWords, kWords + 1, kWords + 1}));
}

// The free functions work on the converter's own graph and map.
class ConverterGraphTest : public ::testing::Test {
 protected:
  ScopedCostModel model_;
};

// Costs are keyed by (rid, lid). The connection here is from's rid 3 to to's lid 4; the other ids,
// 1 and 5, differ, so a lookup by the wrong side would not find 123.
TEST_F(ConverterGraphTest, AddEdgeLooksUpTheConnectionCostFor65535) {
  model_.connector.costs[{3, 4}] = 123;
  model_.connector.fallback = 9;
  Word* from = MakeWord("f", "f", 1, 3, 0);
  Word* to = MakeWord("t", "t", 4, 5, 0);
  EXPECT_TRUE(AddEdge(from, to, 65535));
  EXPECT_TRUE(AddEdge(from, to, 40));
  ASSERT_NE(to->edges, nullptr);
  EXPECT_EQ(to->edges->cost, 40);  // newest first
  ASSERT_NE(to->edges->next, nullptr);
  EXPECT_EQ(to->edges->next->cost, 123);
  EXPECT_EQ(to->edges->next->from, from);
  EXPECT_EQ(to->edges->nextPathIndex, 0u);
}

TEST_F(ConverterGraphTest, AddEdgeFromPositionFiltersBySegmenter) {
  LatticeMap& map = GetConverterLatticeMap();
  map.Clear();
  map.Initialize(6);
  Word* joined = MakeWord("j", "aaa", 1, 10, 0);   // no boundary towards lid 20
  Word* apart = MakeWord("p", "aaa", 1, 11, 0);    // a boundary
  map.Insert(0, 3, joined);
  map.Insert(0, 3, apart);
  model_.segmenter.boundary = [](int rid, int) { return rid != 10; };
  model_.connector.costs[{10, 20}] = 5;
  model_.connector.costs[{11, 20}] = 6;

  // Without the segmenter wantBoundary has no effect, and a cost other than 65535 goes to both
  // edges as it is. With it, wantBoundary picks the word with rid 11 or the one with rid 10.
  struct Case {
    bool useSegmenter;
    bool wantBoundary;
    unsigned short cost;
    std::vector<std::pair<Word*, double>> edges;  // newest first
  };
  const std::vector<Case> cases = {
      {false, false, 65535, {{apart, 6}, {joined, 5}}},
      {false, true, 7, {{apart, 7}, {joined, 7}}},
      {true, false, 65535, {{joined, 5}}},
      {true, true, 65535, {{apart, 6}}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // Edges pile up on their target, so each case needs a new one.
    Word* to = MakeWord("t", "bbb", 20, 20, 0);
    AddEdge(3, to, cases[i].useSegmenter, cases[i].wantBoundary, cases[i].cost);
    std::vector<std::pair<Word*, double>> got;
    for (BackwardEdge* e = to->edges; e != nullptr; e = e->next) got.emplace_back(e->from, e->cost);
    EXPECT_EQ(got, cases[i].edges) << "case " << i;
  }
}

TEST_F(ConverterGraphTest, EdgesFromAPositionCostEachPairOnceAndFollowNewWords) {
  LatticeMap& map = GetConverterLatticeMap();
  map.Clear();
  map.Initialize(6);
  // a and c share rid 10 and must get equal costs, with b of rid 11 between them in the end list.
  Word* a = MakeWord("a", "aaa", 1, 10, 0);
  Word* b = MakeWord("b", "aaa", 1, 11, 0);
  Word* c = MakeWord("c", "aaa", 1, 10, 0);
  map.Insert(0, 3, a);
  map.Insert(0, 3, b);
  map.Insert(0, 3, c);
  model_.connector.costs[{10, 20}] = 5;
  model_.connector.costs[{11, 20}] = 6;
  model_.connector.costs[{10, 21}] = 7;
  model_.connector.costs[{11, 21}] = 8;
  model_.connector.costs[{12, 20}] = 9;
  auto edges = [](const Word* to) {
    std::vector<std::pair<Word*, double>> got;
    for (BackwardEdge* e = to->edges; e != nullptr; e = e->next) got.emplace_back(e->from, e->cost);
    return got;
  };
  // Lid 20 comes back after 21, so a cost worked out for one lid must not be handed to the other,
  // nor be lost or altered on return.
  const std::vector<std::pair<unsigned short, std::vector<std::pair<Word*, double>>>> cases = {
      {20, {{c, 5}, {b, 6}, {a, 5}}},
      {21, {{c, 7}, {b, 8}, {a, 7}}},
      {20, {{c, 5}, {b, 6}, {a, 5}}},
  };
  for (const auto& [lid, expected] : cases) {
    Word* to = MakeWord("t", "bbb", lid, lid, 0);
    AddEdge(3, to, false, false, 65535);
    EXPECT_EQ(edges(to), expected) << lid;
  }
  // A word that ends at the position later is a source from then on.
  Word* d = MakeWord("d", "aaa", 1, 12, 0);
  // Inserting starts no new generation, so whatever is remembered about this position has to
  // notice the longer list by itself.
  map.Insert(0, 3, d);
  Word* to = MakeWord("t", "bbb", 20, 20, 0);
  AddEdge(3, to, false, false, 65535);
  EXPECT_EQ(edges(to), (std::vector<std::pair<Word*, double>>{{d, 9}, {c, 5}, {b, 6}, {a, 5}}));
  // So is a new lattice at the same place.
  map.Clear();
  map.Initialize(6);
  // b was followed by c in the old end list. The single edge shows that the old chain is gone.
  map.Insert(0, 3, b);
  Word* alone = MakeWord("t", "bbb", 21, 21, 0);
  AddEdge(3, alone, false, false, 65535);
  EXPECT_EQ(edges(alone), (std::vector<std::pair<Word*, double>>{{b, 8}}));
}

// Lattices built position by position, where many words share their
// sources and connection costs (twins): the same paths, costs and order as
// the recursive search, also after edges were added to some words later.
TEST_F(ConverterGraphTest, RandomPositionLatticesGiveTheRecursiveSearchsPaths) {
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    // With three ids, many words at a position have the same lid and sources, which makes them
    // twins, and costs below 9 make ties frequent.
    const unsigned short kIds[] = {1, 2, 3};
    for (unsigned short r : kIds) {
      for (unsigned short l : kIds) {
        model_.connector.costs[{r, l}] = static_cast<uint16_t>(rng() % 9);
      }
      // BOS and EOS have id 0, so these are the costs out of BOS and into EOS.
      model_.connector.costs[{0, r}] = static_cast<uint16_t>(rng() % 2);
      model_.connector.costs[{r, 0}] = static_cast<uint16_t>(rng() % 2);
    }
    LatticeMap& map = GetConverterLatticeMap();
    NLP::Utility::Graph& graph = GetConverterGraph();
    const int n = 2 + static_cast<int>(rng() % 6);
    map.Clear();
    map.Initialize(static_cast<unsigned>(n));
    graph.Initialize();
    Word* start = MakeWord("", "", 0, 0, 0);
    Word* bos = MakeWord("BOS", "BOS", 0, 0, 0);
    // Positions run from -2 here to n + 2 for the end node, which is exactly the n + 5 slots of
    // Initialize.
    map.Insert(-2, -1, start);
    graph.SetStartPoint(start);
    map.Insert(-1, 0, bos);
    AddEdge(start, bos, 0);
    std::vector<std::pair<int, Word*>> all;  // begin and word
    for (int pos = 0; pos < n; ++pos) {
      const int words = static_cast<int>(rng() % 5);
      for (int i = 0; i < words; ++i) {
        // The length is capped at n - pos, so no word runs past n.
        const int len = 1 + static_cast<int>(rng() % std::min(3, n - pos));
        Word* w = MakeWord("w", std::string(static_cast<size_t>(len), 'a'), kIds[rng() % 3],
                           kIds[rng() % 3], static_cast<unsigned short>(rng() % 3));
        map.Insert(pos, pos + len, w);
        // Words are at least one byte long and positions are visited in rising order, so by now
        // every word ending at pos has been inserted and the edges are complete.
        AddEdge(pos, w, false, false, 65535);
        all.emplace_back(pos, w);
      }
    }
    Word* eos = MakeWord("EOS", "EOS", 0, 0, 0);
    Word* end = MakeWord("", "", 0, 0, 0);
    map.Insert(n, n + 1, eos);
    AddEdge(n, eos, false, false, 65535);
    map.Insert(n + 1, n + 2, end);
    AddEdge(eos, end, 0);
    graph.SetEndPoint(end);
    // Some words get another edge after building, from one of their
    // sources or from "BOS".
    for (const auto& [begin, w] : all) {
      if (rng() % 4 != 0) continue;
      std::vector<Word*> sources;
      for (Word* s = map.EndWords(begin); s != nullptr; s = s->nextEnd) sources.push_back(s);
      // The condition groups as (no sources, or one time in three) ? bos : a source. An extra edge
      // sets a word apart from its twins, and it cannot close a cycle because it comes from an
      // earlier position.
      Word* from = sources.empty() || rng() % 3 == 0 ? bos : sources[rng() % sources.size()];
      AddEdge(from, w, static_cast<unsigned short>(rng() % 2));
    }

    const unsigned first = 1 + rng() % 3;
    const unsigned more = first + rng() % 8;
    std::vector<std::vector<Word*>> paths;
    std::vector<double> costs;
    KShortestPath(first, paths, costs);
    KShortestPath(more, paths, costs);

    ClearGraph(map);
    // ClearGraph also cleared the start node's path.
    graph.SetStartPoint(start);
    RecursiveProcess(end, first);
    // Taken before the second request, which lengthens pathCosts.
    const size_t first_found = std::min<size_t>(first, end->pathCosts.size());
    RecursiveProcess(end, more);
    std::vector<std::vector<Word*>> expected;
    std::vector<double> expected_costs;
    // Rebuilds the appended form: the paths of the first request, then the second request's list
    // again from path 0.
    for (unsigned i = 0; i < first_found; ++i) {
      expected.emplace_back();
      ASSERT_TRUE(graph.GetPath(end, i, expected.back()));
      expected_costs.push_back(end->pathCosts[i]);
    }
    for (unsigned i = 0; i < more && i < end->pathCosts.size(); ++i) {
      expected.emplace_back();
      ASSERT_TRUE(graph.GetPath(end, i, expected.back()));
      expected_costs.push_back(end->pathCosts[i]);
    }
    EXPECT_EQ(paths, expected) << "round " << round;
    EXPECT_EQ(costs, expected_costs) << "round " << round;
    Word::ResetMemory();
  }
  // The lattice and graph outlive this test, so their pointers into the word pool are dropped
  // here.
  ReleaseConverterGraph();
}

TEST_F(ConverterGraphTest, AddOneGramSaturatesAt65535) {
  model_.onegram.values[7] = 300;
  model_.onegram.values[8] = 70000;
  struct Case {
    unsigned short lid;
    unsigned short cost;
    unsigned short expected;
  };
  // 65400 + 300 is 65700, which would wrap to 164 in 16 bits and turn a very dear word into a
  // cheap one. 70000 does not fit even on its own, and lid 9 has no value, so its cost stays.
  const Case cases[] = {{7, 100, 400}, {7, 65400, 65535}, {8, 0, 65535}, {9, 42, 42}};
  for (const Case& c : cases) {
    Word* w = MakeWord("w", "w", c.lid, c.lid, c.cost);
    AddOneGram(w);
    EXPECT_EQ(w->cost, c.expected) << c.lid << " " << c.cost;
  }
  EXPECT_EQ(SaturatedCostAdd(65535, 1), 65535);
  EXPECT_EQ(SaturatedCostAdd(1, 2), 3);
}

TEST_F(ConverterGraphTest, ClearGraphAllowsTheSameLatticeToBeSearchedAgain) {
  LatticeMap& map = GetConverterLatticeMap();
  NLP::Utility::Graph& graph = GetConverterGraph();
  map.Clear();
  map.Initialize(3);
  graph.Initialize();
  Word* start = MakeWord("", "", 0, 0, 0);
  Word* bos = MakeWord("BOS", "BOS", 0, 0, 0);
  Word* x = MakeWord("x", "abc", 0, 0, 4);
  Word* y = MakeWord("y", "abc", 0, 0, 9);
  Word* eos = MakeWord("EOS", "EOS", 0, 0, 0);
  Word* end = MakeWord("", "", 0, 0, 0);
  map.Insert(-2, -1, start);
  map.Insert(-1, 0, bos);
  map.Insert(0, 3, x);
  map.Insert(0, 3, y);
  map.Insert(3, 4, eos);
  map.Insert(4, 5, end);
  graph.SetStartPoint(start);
  AddEdge(start, bos, 0);
  AddEdge(bos, x, 0);
  AddEdge(bos, y, 0);
  AddEdge(3, eos, false, false, 0);
  AddEdge(eos, end, 0);
  graph.SetEndPoint(end);

  std::vector<std::vector<Word*>> paths;
  std::vector<double> costs;
  ASSERT_EQ(KShortestPath(2, paths, costs), 2);
  EXPECT_EQ(costs, (std::vector<double>{4, 9}));

  ClearGraph(map);
  EXPECT_FALSE(eos->done);
  EXPECT_TRUE(eos->pathCosts.empty());
  // The start node is reset like the rest, so a search needs SetStartPoint again. The end point
  // needs no renewal.
  EXPECT_TRUE(start->pathCosts.empty());
  for (BackwardEdge* e = eos->edges; e != nullptr; e = e->next) EXPECT_EQ(e->nextPathIndex, 0u);

  graph.SetStartPoint(start);
  std::vector<std::vector<Word*>> again;
  std::vector<double> again_costs;
  ASSERT_EQ(KShortestPath(2, again, again_costs), 2);
  EXPECT_EQ(again, paths);
  EXPECT_EQ(again_costs, costs);

  ReleaseConverterGraph();
  EXPECT_EQ(map.size(), 0u);
  // The release dropped the start and end points too, so the search reports -1 rather than no
  // paths.
  EXPECT_EQ(KShortestPath(1, again, again_costs), -1);
}

// Equality goes by content, so two separate Word objects can be equal. Each unequal case changes
// one of the four compared fields.
TEST(WordEqualTest, ComparesSurfaceReadingAndBothIds) {
  const Word base("語", "ご", 1, 2, 100, 0, 0);
  struct Case {
    Word other;
    bool equal;
  };
  const Case cases[] = {
      {Word("語", "ご", 1, 2, 999, 0, 7), true},  // cost and property do not count
      {Word("後", "ご", 1, 2, 100, 0, 0), false},
      {Word("語", "ごう", 1, 2, 100, 0, 0), false},
      {Word("語", "ご", 3, 2, 100, 0, 0), false},
      {Word("語", "ご", 1, 3, 100, 0, 0), false},
  };
  for (const Case& c : cases) EXPECT_EQ(WordEqual(&base, &c.other), c.equal) << c.other.surface;
}

}  // namespace
