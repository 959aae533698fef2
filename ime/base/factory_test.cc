/*
 * Checks the finalizer registry, the ComponentFactory template and the two allocator factories
 * through the lines that small test classes write to a log. These components keep their state in
 * statics and globals, so the fixture drains the registry before and after each test and clears
 * the overrides that tests set. Expected counts and log contents therefore start from zero in each
 * test.
 */
#include "ime/base/factory.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ime/base/singleton.h"
#include "ime/base/singleton_finalizer.h"
#include "ime/base/word_allocator.h"

namespace {

// Points at the running test's log_. While it is null, lines are dropped, so defaults destroyed
// during SetUp leave no trace.
std::vector<std::string>* g_log = nullptr;

void Log(const std::string& line) {
  if (g_log != nullptr) g_log->push_back(line);
}

class Thing {
 public:
  virtual ~Thing() {}
  virtual std::string Name() const = 0;
};

// Each N is a separate type and so gives ComponentFactory its own statics: ThingFactory<1> and
// ThingFactory<2> hold independent defaults.
template <int N>
class NumberedThing : public Thing {
 public:
  NumberedThing() { Log("new " + std::to_string(N)); }
  ~NumberedThing() override { Log("delete " + std::to_string(N)); }
  std::string Name() const override { return std::to_string(N); }
};

class OverrideThing : public Thing {
 public:
  std::string Name() const override { return "override"; }
};

template <int N>
using ThingFactory = ComponentFactory<Thing, NumberedThing<N>>;

void LogA() { Log("A"); }
void LogB() { Log("B"); }
void LogC() { Log("C"); }
void Nothing() {}

class FactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs before g_log is set, so that deleting leftover defaults cannot add lines to the new
    // log.
    SingletonFinalizer::Finalize();
    g_log = &log_;
  }
  void TearDown() override {
    SingletonFinalizer::Finalize();
    // Overrides may point at locals of the test body, which are already destroyed here; clearing
    // them keeps the next test from using them.
    ThingFactory<1>::Set(nullptr);
    WordAllocatorFactory::SetWordAllocator(nullptr);
    EdgeAllocatorFactory::SetEdgeAllocator(nullptr);
    // log_ dies with the fixture, so the pointer must not outlive it.
    g_log = nullptr;
  }

  std::vector<std::string> log_;
};

TEST_F(FactoryTest, FinalizeRunsInReverseOrderAndEmptiesTheRegistry) {
  SingletonFinalizer::AddFinalizer(&LogA);
  SingletonFinalizer::AddFinalizer(&LogB);
  SingletonFinalizer::AddFinalizer(&LogC);
  EXPECT_EQ(SingletonFinalizer::Count(), 3);
  SingletonFinalizer::Finalize();
  EXPECT_EQ(log_, (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(SingletonFinalizer::Count(), 0);

  // A second run has nothing left to call.
  log_.clear();
  SingletonFinalizer::Finalize();
  EXPECT_TRUE(log_.empty());
}

TEST_F(FactoryTest, FinalizeOfEmptyRegistryDoesNothing) {
  SingletonFinalizer::Finalize();
  EXPECT_EQ(SingletonFinalizer::Count(), 0);
  EXPECT_TRUE(log_.empty());
}

TEST_F(FactoryTest, RegistryHoldsAtMost256AndExitsOnMore) {
  for (int i = 0; i < SingletonFinalizer::kMaxFinalizersSize; ++i) {
    SingletonFinalizer::AddFinalizer(&Nothing);
  }
  EXPECT_EQ(SingletonFinalizer::Count(), 256);
  // The exit happens in a child process, so this process keeps its 256 entries and TearDown can
  // still drain them.
  EXPECT_EXIT(SingletonFinalizer::AddFinalizer(&Nothing),
              ::testing::ExitedWithCode(255), "");
}

TEST_F(FactoryTest, DefaultIsCreatedOnFirstUseOnce) {
  EXPECT_EQ(ThingFactory<1>::PeekDefault(), nullptr);
  Thing* first = ThingFactory<1>::Get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Name(), "1");
  EXPECT_EQ(ThingFactory<1>::Get(), first);
  EXPECT_EQ(SingletonFinalizer::Count(), 1);
  EXPECT_EQ(log_, (std::vector<std::string>{"new 1"}));
}

// First use runs 2, 1, 3, so destruction runs 3, 1, 2. The second Get of 2 finds the default in
// place and registers nothing, which leaves its position unchanged.
TEST_F(FactoryTest, DefaultsAreDestroyedInReverseOrderOfFirstUse) {
  ThingFactory<2>::Get();
  ThingFactory<1>::Get();
  ThingFactory<3>::Get();
  ThingFactory<2>::Get();
  log_.clear();
  SingletonFinalizer::Finalize();
  EXPECT_EQ(log_, (std::vector<std::string>{"delete 3", "delete 1",
                                            "delete 2"}));
  EXPECT_EQ(ThingFactory<1>::PeekDefault(), nullptr);
  EXPECT_EQ(ThingFactory<2>::PeekDefault(), nullptr);
}

// FinalizeDefault nulls the pointer, so the next Get both creates an object and registers its
// finalizer again, giving a count of 1.
TEST_F(FactoryTest, GetterAfterFinalizeCreatesAFreshDefault) {
  ThingFactory<1>::Get();
  SingletonFinalizer::Finalize();
  log_.clear();
  ASSERT_NE(ThingFactory<1>::Get(), nullptr);
  EXPECT_EQ(log_, (std::vector<std::string>{"new 1"}));
  EXPECT_EQ(SingletonFinalizer::Count(), 1);
}

TEST_F(FactoryTest, OverrideIsReturnedAndRegistersNothing) {
  // A stack object works because the factory never deletes an override.
  OverrideThing other;
  ThingFactory<1>::Set(&other);
  EXPECT_EQ(ThingFactory<1>::Get(), &other);
  EXPECT_EQ(SingletonFinalizer::Count(), 0);
  EXPECT_TRUE(log_.empty());

  // Finalize leaves the override in place.
  SingletonFinalizer::Finalize();
  EXPECT_EQ(ThingFactory<1>::Get(), &other);

  // Clearing it brings the default back.
  ThingFactory<1>::Set(nullptr);
  EXPECT_EQ(ThingFactory<1>::Get()->Name(), "1");
}

// Set leaves default_ alone, so the log shows no delete line and the default waits for Finalize.
TEST_F(FactoryTest, OverrideDoesNotFreeTheDefault) {
  Thing* def = ThingFactory<1>::Get();
  OverrideThing other;
  ThingFactory<1>::Set(&other);
  EXPECT_EQ(ThingFactory<1>::PeekDefault(), def);
  EXPECT_EQ(log_, (std::vector<std::string>{"new 1"}));
}

TEST_F(FactoryTest, AllocatorFactoriesCreateTheirDefaultsOnce) {
  WordAllocatorInterface* words = WordAllocatorFactory::GetWordAllocator();
  EXPECT_EQ(words, Singleton<WordAllocator>::Peek());
  EXPECT_EQ(WordAllocatorFactory::GetWordAllocator(), words);

  EdgeAllocatorInterface* edges = EdgeAllocatorFactory::GetEdgeAllocator();
  EXPECT_EQ(edges, Singleton<EdgeAllocator>::Peek());
  EXPECT_EQ(EdgeAllocatorFactory::GetEdgeAllocator(), edges);

  // One finalizer for each allocator, although each getter ran twice.
  EXPECT_EQ(SingletonFinalizer::Count(), 2);
  SingletonFinalizer::Finalize();
  EXPECT_EQ(Singleton<WordAllocator>::Peek(), nullptr);
  EXPECT_EQ(Singleton<EdgeAllocator>::Peek(), nullptr);
}

// Counts Reset calls and hands out the same member Word each time, so it owns no heap memory.
class CountingWordAllocator : public WordAllocatorInterface {
 public:
  Word* NewWord() override { return &word_; }
  void Recycle(Word*) override {}
  void Reset() override { ++resets; }
  void ResetWithoutDelete() override {}
  int resets = 0;

 private:
  Word word_;
};

TEST_F(FactoryTest, AllocatorOverridesAreTheExportedGlobals) {
  CountingWordAllocator words;
  WordAllocatorFactory::SetWordAllocator(&words);
  EXPECT_EQ(g_word_allocator, &words);
  EXPECT_EQ(WordAllocatorFactory::GetWordAllocator(), &words);
  // Reaches the override through the word factory, hence one reset, and brings the default edge
  // allocator into being, hence the single finalizer counted below.
  Word::ResetMemory();
  EXPECT_EQ(words.resets, 1);
  // Only the edge default was created.
  EXPECT_EQ(Singleton<WordAllocator>::Peek(), nullptr);
  EXPECT_EQ(SingletonFinalizer::Count(), 1);
}

}  // namespace
