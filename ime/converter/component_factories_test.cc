/*
 * Checks that each converter factory returns its own holder by default and an override once one is
 * set. Overrides and singletons are process-wide state, so the fixture clears both after a test.
 */
#include <gtest/gtest.h>

#include "ime/base/singleton_finalizer.h"
#include "ime/converter/connector.h"
#include "ime/converter/onegram.h"
#include "ime/converter/segmenter.h"

namespace {

class ComponentFactoriesTest : public ::testing::Test {
 protected:
  void SetUp() override { SingletonFinalizer::Finalize(); }
  void TearDown() override {
    SingletonFinalizer::Finalize();
    // Overrides point to objects local to a test body, which are gone by now; left in place, they
    // would dangle in the next test.
    SegmenterFactory::SetSegmenter(nullptr);
    OneGramFactory::SetOneGram(nullptr);
    ConnectorFactory::SetConnector(nullptr);
  }
};

TEST_F(ComponentFactoriesTest, DefaultsAreTheHoldersCreatedOnce) {
  SegmenterInterface* segmenter = SegmenterFactory::GetSegmenter();
  EXPECT_NE(dynamic_cast<SegmenterHolder*>(segmenter), nullptr);
  EXPECT_EQ(SegmenterFactory::GetSegmenter(), segmenter);

  OneGramInterface* onegram = OneGramFactory::GetOneGramClass();
  EXPECT_NE(dynamic_cast<OneGramHolder*>(onegram), nullptr);
  EXPECT_EQ(OneGramFactory::GetOneGramClass(), onegram);

  ConnectorInterface* connector = ConnectorFactory::GetConnector();
  EXPECT_NE(dynamic_cast<ConnectorHolder*>(connector), nullptr);
  EXPECT_EQ(ConnectorFactory::GetConnector(), connector);

  // One registration per holder: the repeated calls above added none.
  EXPECT_EQ(SingletonFinalizer::Count(), 3);
}

// Overriding before the first Get means that no default is ever built, hence the count of 0 at the
// end.
TEST_F(ComponentFactoriesTest, OverridesAreReturnedAndRegisterNothing) {
  RealOneGram onegram;
  OneGramFactory::SetOneGram(&onegram);
  EXPECT_EQ(OneGramFactory::GetOneGramClass(), &onegram);
  CompressedConnector connector;
  ConnectorFactory::SetConnector(&connector);
  EXPECT_EQ(ConnectorFactory::GetConnector(), &connector);
  InternalSegmenter segmenter;
  SegmenterFactory::SetSegmenter(&segmenter);
  EXPECT_EQ(SegmenterFactory::GetSegmenter(), &segmenter);
  EXPECT_EQ(SingletonFinalizer::Count(), 0);
}

}  // namespace
