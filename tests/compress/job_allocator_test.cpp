// The allocator settings of a job hold only while jobs run: applied by the first job to start,
// put back and the free memory trimmed when the last one ends.
#include "compress/job_allocator.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <memory>
#include <string>
#include <vector>

namespace velmora {
namespace {

std::vector<std::string> calls;

int record_set(int parameter, int value) {
  calls.push_back((parameter == M_MMAP_THRESHOLD ? "mmap " : parameter == M_TRIM_THRESHOLD ? "trim-threshold " : "other ") +
                  std::to_string(value));
  return 1;
}

int record_trim(size_t pad) {
  calls.push_back("trim " + std::to_string(pad));
  return 1;
}

constexpr AllocatorControl kRecorded{record_set, record_trim};

const std::vector<std::string> kApplied = {"mmap 33554432", "trim-threshold 268435456"};
const std::vector<std::string> kPutBack = {"mmap 131072", "trim-threshold 131072"};

std::vector<std::string> then(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(JobAllocatorSettings, AppliedWhileJobsRunPutBackAndTrimmedAfterTheLast) {
  calls.clear();
  {
    JobAllocatorSettings first(kRecorded);
    EXPECT_EQ(calls, kApplied);
    {
      JobAllocatorSettings overlapping(kRecorded);
    }
    EXPECT_EQ(calls, kApplied) << "a job ending while another runs changes nothing";
  }
  EXPECT_EQ(calls, then(then(kApplied, kPutBack), {"trim 0"}));
  // The next job applies them afresh.
  calls.clear();
  { JobAllocatorSettings again(kRecorded); }
  EXPECT_EQ(calls, then(then(kApplied, kPutBack), {"trim 0"}));
}

// The settings go back before the job frees its buffers; the trim comes once they are freed.
TEST(JobAllocatorSettings, PutBackEarlyTrimsAtTheEndOnce) {
  calls.clear();
  {
    JobAllocatorSettings job(kRecorded);
    job.put_back();
    EXPECT_EQ(calls, then(kApplied, kPutBack));
    job.put_back();
    EXPECT_EQ(calls, then(kApplied, kPutBack));
  }
  EXPECT_EQ(calls, then(then(kApplied, kPutBack), {"trim 0"}));

  // Of two overlapping jobs, the one that ends last puts back and trims, whichever began first.
  calls.clear();
  {
    auto first = std::make_unique<JobAllocatorSettings>(kRecorded);
    JobAllocatorSettings second(kRecorded);
    first.reset();
    EXPECT_EQ(calls, kApplied);
  }
  EXPECT_EQ(calls, then(then(kApplied, kPutBack), {"trim 0"}));
}

}  // namespace
}  // namespace velmora
