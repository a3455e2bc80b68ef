// Runs an operation under the kernel's fault injection for every call index
// in turn: the clean run counts the kernel calls, then run i makes call i
// fail. After every run (the clean one too) the sweep checks that the kernel
// holds no more handles, blocks and palettes than before, that the host
// callbacks kept their order (when a hook is given), that a fault on a call
// that cannot fail (close, free, bitmap set-up) changes nothing, and that
// the result is the one specified for the failed service (when given).
#ifndef PICT_FAULT_SWEEP_H
#define PICT_FAULT_SWEEP_H

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "krn_host.h"

namespace pict_test {

struct FaultRun {
  int32_t index;        // 1-based kernel call aimed at
  int32_t service;      // KrnService of that call
  bool injected;        // the call failed (close, free and bitmap set-up cannot)
  int32_t result;       // the operation's result
  int32_t cleanResult;  // its result without a fault
};

// Result a path must give when one service fails; kAnyResult leaves it to
// the run's own check.
constexpr int32_t kAnyResult = INT32_MIN;
struct FaultResults {
  int32_t open = kAnyResult;
  int32_t read = kAnyResult;
  int32_t seek = kAnyResult;
  int32_t write = kAnyResult;
  int32_t alloc = kAnyResult;
  int32_t palette = kAnyResult;

  int32_t For(int32_t service) const {
    switch (service) {
      case kKrnSvcOpen: return open;
      case kKrnSvcRead: return read;
      case kKrnSvcSeek: return seek;
      case kKrnSvcWrite: return write;
      case kKrnSvcAlloc: return alloc;
      case kKrnSvcCreatePalette: return palette;
      default: return kAnyResult;
    }
  }
};

struct FaultSweepSpec {
  std::string name;
  std::function<int32_t()> op;                 // one run of the operation
  FaultResults expect;                         // specified result per failed service
  std::function<void(const FaultRun&)> check;  // judges each faulted run, last (may be empty)
  std::function<void()> cleanup;               // releases what the host side holds after a run (may be empty)
  // After each run, before cleanup: "" when the host callbacks came in a
  // legal order, else what went wrong (may be empty). The hook also resets
  // whatever log it reads.
  std::function<std::string()> callbackOrder;
  int32_t service = kKrnSvcAny;                // sweep only the calls of this service
};

// Returns the number of kernel calls of a clean run.
inline int32_t FaultSweep(const FaultSweepSpec& spec) {
  const int32_t handles = krnDiagOpenHandles();
  const int32_t blocks = krnDiagLiveBlocks();
  const int32_t palettes = krnDiagLivePalettes();
  auto afterRun = [&](const std::string& what) {
    if (spec.callbackOrder) {
      const std::string order = spec.callbackOrder();
      EXPECT_EQ(order, "") << spec.name << ": host callbacks out of order, " << what;
    }
    if (spec.cleanup) spec.cleanup();
    EXPECT_EQ(krnDiagOpenHandles(), handles) << spec.name << ": handle left open, " << what;
    EXPECT_EQ(krnDiagLiveBlocks(), blocks) << spec.name << ": block left live, " << what;
    EXPECT_EQ(krnDiagLivePalettes(), palettes) << spec.name << ": palette left, " << what;
  };

  // The clean run: its call log says which service each index names.
  krnDiagReset();
  krnDiagLogEnable(1);
  const int32_t clean = spec.op();
  std::vector<int32_t> services;
  for (int32_t k = 0, n = krnDiagLogSize(); k < n; ++k) {
    KrnCall call;
    if (krnDiagLogEntry(k, &call)) services.push_back(call.service);
  }
  krnDiagReset();
  afterRun("clean run");
  EXPECT_FALSE(services.empty()) << spec.name << ": the operation made no kernel call to sweep";

  int32_t nth = 0;  // calls of spec.service seen so far
  for (size_t i = 0; i < services.size(); ++i) {
    if (spec.service != kKrnSvcAny && services[i] != spec.service) continue;
    ++nth;
    const int32_t index = static_cast<int32_t>(i) + 1;
    krnDiagReset();
    krnDiagLogEnable(1);
    krnDiagFailCall(spec.service, spec.service == kKrnSvcAny ? index : nth);
    const int32_t r = spec.op();
    bool injected = false;
    for (int32_t k = 0, n = krnDiagLogSize(); k < n; ++k) {
      KrnCall call;
      if (krnDiagLogEntry(k, &call) && call.failed) injected = true;
    }
    krnDiagReset();
    const FaultRun run{index, services[i], injected, r, clean};
    const std::string what = std::string("fault at call ") + std::to_string(index) + " (" +
                             krnServiceName(run.service) + ")";
    afterRun(what);
    if (!injected) {
      EXPECT_EQ(r, clean) << spec.name << ": " << what << " cannot fail, yet the result changed";
    } else if (spec.expect.For(run.service) != kAnyResult) {
      EXPECT_EQ(r, spec.expect.For(run.service)) << spec.name << ": " << what;
    }
    if (spec.check) spec.check(run);
  }
  return static_cast<int32_t>(services.size());
}

// The older form: every call index, a check and a clean-up.
inline int32_t FaultSweep(const std::string& name, const std::function<int32_t()>& op,
                          const std::function<void(const FaultRun&)>& check,
                          const std::function<void()>& cleanup = {}) {
  FaultSweepSpec spec;
  spec.name = name;
  spec.op = op;
  spec.check = check;
  spec.cleanup = cleanup;
  return FaultSweep(spec);
}

}  // namespace pict_test

#endif
