// The native row store: rows that grow and never shrink, and runs copied to and from Java arrays
// that must fit what was allocated, whatever numbers Java passes.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>

#include "logical/logical_array.h"

namespace {

class LogicalArrayTest : public ::testing::Test {
protected:
  ~LogicalArrayTest() override { logicalArrayFree(array); }

  // A row of the given length holding 100, 101, 102, ...
  void fillRow(int32_t row, int32_t length) {
    logicalArraySetSize(array, row, length);
    for (int32_t col = 0; col < length; ++col) logicalArraySet(array, row, col, 100 + col);
  }

  LogicalArray array;
};

} // namespace

TEST_F(LogicalArrayTest, RowsGrowKeepingTheirElementsAndNeverShrink) {
  fillRow(3, 4);
  logicalArraySetSize(array, 3, 2);
  EXPECT_EQ(array.lengths[3], 4);
  logicalArraySetSize(array, 3, 10);
  EXPECT_EQ(array.lengths[3], 10);
  for (int32_t col = 0; col < 4; ++col) EXPECT_EQ(logicalArrayGet(array, 3, col), 100 + col);
  logicalArrayBlank(array, 3);
  for (int32_t col = 0; col < 10; ++col) EXPECT_EQ(logicalArrayGet(array, 3, col), 0);
}

TEST_F(LogicalArrayTest, OutsideTheRowNothingIsStoredAndZeroIsRead) {
  fillRow(0, 10);
  struct Case {
    int32_t row, col;
  };
  for (const Case c : {Case{0, 10}, Case{0, -1}, Case{0, INT_MIN}, Case{0, INT_MAX}, Case{-1, 0}, Case{1000, 0},
                       Case{INT_MIN, 0}, Case{1, 0}}) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " col " << c.col);
    logicalArraySet(array, c.row, c.col, 7);
    EXPECT_EQ(logicalArrayGet(array, c.row, c.col), 0);
  }
  for (int32_t col = 0; col < 10; ++col) EXPECT_EQ(logicalArrayGet(array, 0, col), 100 + col);
}

TEST_F(LogicalArrayTest, NegativeSizesAndRowNumbersAllocateNothing) {
  for (const int32_t size : {-1, INT_MIN, 0}) logicalArraySetSize(array, 5, size);
  EXPECT_EQ(array.rows[5], nullptr);
  EXPECT_EQ(array.lengths[5], 0);
  logicalArraySetSize(array, -1, 4);
  logicalArraySetSize(array, kLogicalArrayRows, 4);
}

TEST_F(LogicalArrayTest, AReleasedRowIsEmptyAndReleasingAgainIsHarmless) {
  fillRow(7, 8);
  logicalArrayRelease(array, 7);
  EXPECT_EQ(array.rows[7], nullptr);
  EXPECT_EQ(logicalArrayGet(array, 7, 0), 0);
  logicalArrayRelease(array, 7); // a second free of the same block would be caught here
  logicalArrayBlank(array, 7);
  fillRow(7, 2);
  EXPECT_EQ(logicalArrayGet(array, 7, 1), 101);
}

// Row 0 has 10 elements, the Java array 16.
TEST_F(LogicalArrayTest, RunsToJavaAreCutAtTheRowsEndAndMustFitTheJavaArray) {
  fillRow(0, 10);
  struct Case {
    int32_t col, count, offset;
    int32_t expectedCount;
  };
  const Case cases[] = {
      {0, 10, 0, 10},           // the whole row
      {5, 20, 0, 5},            // cut at the row's end
      {9, 1, 15, 1},            // last element into the last slot
      {10, 1, 0, 0},            // starts at the row's end
      {-1, 3, 0, 0},            // negative column
      {2, 0, 0, 0},             // nothing asked
      {2, -5, 0, 0},            // negative count
      {0, 10, 7, 0},            // does not fit the Java array
      {0, 4, -1, 0},            // negative offset
      {INT_MAX, INT_MAX, 0, 0}, // sums that wrap in 32 bits
      {1, INT_MAX, INT_MAX, 0}, // cut to 9, but the offset is past the array
      {INT_MIN, INT_MAX, 0, 0}, // a negative column whose cut count would look positive
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "col " << c.col << " count " << c.count << " offset " << c.offset);
    const ScanlineRun run = scanlineRunToJava(array, 0, c.col, c.count, c.offset, 16);
    EXPECT_EQ(run.count, c.expectedCount);
    if (run.count > 0) {
      EXPECT_EQ(run.col, c.col);
      EXPECT_EQ(run.arrayOffset, c.offset);
      EXPECT_NE(logicalArrayRowAt(array, 0, run.col), nullptr);
    }
  }
  EXPECT_EQ(scanlineRunToJava(array, 1, 0, 1, 0, 16).count, 0) << "a row never allocated";
  EXPECT_EQ(scanlineRunToJava(array, -1, 0, 1, 0, 16).count, 0);
}

TEST_F(LogicalArrayTest, RunsFromJavaMustFitTheRowAndTheJavaArrayWhole) {
  fillRow(0, 10);
  struct Case {
    int32_t col, count, offset;
    int32_t expectedCount;
  };
  const Case cases[] = {
      {0, 10, 6, 10},     // the whole row from the array's end
      {5, 20, 0, 0},      // does not fit the row: refused, not cut
      {5, 5, 0, 5},       // up to the row's end
      {0, 10, 7, 0},      // does not fit the Java array
      {-1, 2, 0, 0},      // negative column
      {0, -1, 0, 0},      // negative count
      {0, 2, -1, 0},      // negative offset
      {INT_MAX, 2, 0, 0}, // wraps in 32 bits
      {0, 2, INT_MAX, 0}, // wraps in 32 bits
      {0, 0, 0, 0},       // nothing asked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "col " << c.col << " count " << c.count << " offset " << c.offset);
    EXPECT_EQ(scanlineRunFromJava(array, 0, c.col, c.count, c.offset, 16).count, c.expectedCount);
  }
  EXPECT_EQ(scanlineRunFromJava(array, 1000, 0, 1, 0, 16).count, 0);
}

TEST(LogicalArraySetup, TheProcessArrayIsMadeOnceAndStartsEmpty) {
  LogicalArray* made = setUpLogicalArray();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(setUpLogicalArray(), made);
  EXPECT_EQ(logicalArray(), made);
  EXPECT_EQ(logicalArrayGet(*made, 999, 0), 0);
}
