// Runs an operation under the kernel's fault injection for every call index
// in turn. After each run the kernel must hold no open handle, no live block
// and no palette beyond what the operation's own clean-up step releases, and
// the caller's check sees the index and the result.
#ifndef PICT_FAULT_SWEEP_H
#define PICT_FAULT_SWEEP_H

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "krn_host.h"

namespace pict_test {

struct FaultRun {
  int32_t index;      // 1-based kernel call that failed
  int32_t service;    // KrnService of that call
  int32_t result;     // the operation's result
};

// op runs the operation once and returns its result; cleanup (may be empty)
// releases what the host side of the test holds (palettes and the like);
// check judges one run. Returns the number of kernel calls of a clean run.
inline int32_t FaultSweep(const std::string& name, const std::function<int32_t()>& op,
                          const std::function<void(const FaultRun&)>& check,
                          const std::function<void()>& cleanup = {}) {
  const int32_t handles = krnDiagOpenHandles();
  const int32_t blocks = krnDiagLiveBlocks();
  const int32_t palettes = krnDiagLivePalettes();
  krnDiagReset();
  op();
  const int32_t calls = krnDiagCallCount();
  if (cleanup) cleanup();
  for (int32_t i = 1; i <= calls; ++i) {
    krnDiagReset();
    krnDiagLogEnable(1);
    krnDiagFailCall(kKrnSvcAny, i);
    const int32_t r = op();
    int32_t service = kKrnSvcAny;
    for (int32_t k = 0, n = krnDiagLogSize(); k < n; ++k) {
      KrnCall call;
      if (krnDiagLogEntry(k, &call) && call.failed) service = call.service;
    }
    krnDiagReset();
    if (cleanup) cleanup();
    EXPECT_EQ(krnDiagOpenHandles(), handles) << name << ": handle left open, fault at call " << i;
    EXPECT_EQ(krnDiagLiveBlocks(), blocks) << name << ": block left live, fault at call " << i;
    EXPECT_EQ(krnDiagLivePalettes(), palettes) << name << ": palette left, fault at call " << i;
    check(FaultRun{i, service, r});
  }
  return calls;
}

}  // namespace pict_test

#endif
