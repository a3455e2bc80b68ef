// The shared fault sweep: that it catches what it is meant to catch, and the
// sweeps of the paths that have no sweep of their own elsewhere.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "callback_order.h"
#include "fault_sweep.h"
#include "pict_builder.h"
#include "pict_result.h"
#include "test_host.h"

namespace {

using pict_test::Bytes;
using pict_test::FaultRun;
using pict_test::FaultSweepSpec;
using pict_test::Frame;
using pict_test::PictBuilder;
using pict_test::PixMapSpec;

// A tiny operation over the kernel: open, allocate, read, free, close.
// leakOnShortRead forgets to close the handle when the read comes up short.
int32_t ReadSome(const char* name, bool leakOnShortRead, int32_t* leakedHandle) {
  const int32_t h = krnOpen(name, 0x8000, 0x100);
  if (h < 0) return kPictErrOpenRead;
  void* block = krnAlloc(64);
  if (block == nullptr) {
    krnClose(h);
    return kPictErrNoMemory;
  }
  const int32_t got = krnRead(h, block, 16);
  krnFree(block);
  if (got != 16 && leakOnShortRead) {
    *leakedHandle = h;
    return kPictErrNotPict;
  }
  krnClose(h);
  return got == 16 ? kPictOk : kPictErrNotPict;
}

TEST(FaultSweepHarness, PassesACleanOperationAndNamesEveryService) {
  pict_test::MemFile file(Bytes(32, 7));
  FaultSweepSpec spec;
  spec.name = "clean";
  spec.op = [&] { return ReadSome(file.name(), false, nullptr); };
  spec.expect.open = kPictErrOpenRead;
  spec.expect.alloc = kPictErrNoMemory;
  spec.expect.read = kPictErrNotPict;
  std::vector<int32_t> seen;
  spec.check = [&](const FaultRun& run) { seen.push_back(run.service); };
  EXPECT_EQ(pict_test::FaultSweep(spec), 5);
  EXPECT_EQ(seen, (std::vector<int32_t>{kKrnSvcOpen, kKrnSvcAlloc, kKrnSvcRead, kKrnSvcFree, kKrnSvcClose}));
}

TEST(FaultSweepHarness, ReportsLeaksWrongResultsAndCallbackOrder) {
  pict_test::MemFile file(Bytes(32, 7));
  int32_t leakedHandle = -1;
  FaultSweepSpec leaky;
  leaky.name = "leaky";
  auto releaseLeak = [&] {
    if (leakedHandle < 0) return;
    krnClose(leakedHandle);
    leakedHandle = -1;
  };
  // The check runs after the sweep's own leak checks: releasing the leak
  // there keeps it from showing in later runs too.
  leaky.op = [&] { return ReadSome(file.name(), true, &leakedHandle); };
  leaky.check = [&](const FaultRun&) { releaseLeak(); };
  EXPECT_NONFATAL_FAILURE(pict_test::FaultSweep(leaky), "handle left open, fault at call 3 (krnRead)");
  releaseLeak();

  FaultSweepSpec wrong;
  wrong.name = "wrong code";
  wrong.op = [&] { return ReadSome(file.name(), false, nullptr); };
  wrong.expect.read = kPictErrShortWrite;
  EXPECT_NONFATAL_FAILURE(pict_test::FaultSweep(wrong), "fault at call 3 (krnRead)");

  // A save that skips endSave when its file cannot be opened.
  pict_test::SaveCallbackLog log;
  FaultSweepSpec order;
  order.name = "order";
  order.op = [&] {
    log.Begin();
    const int32_t h = krnOpen(file.name(), 0x8000, 0x100);
    if (h < 0) return kPictErrOpenWrite;
    log.GetRow(0);
    krnClose(h);
    log.End();
    return kPictOk;
  };
  order.callbackOrder = [&] {
    std::string s = log.Check(1, false);
    log.Reset();
    return s;
  };
  EXPECT_NONFATAL_FAILURE(pict_test::FaultSweep(order), "endSave is not the last callback");
}

TEST(CallbackOrder, SaveAndRowLogsJudgeOrder) {
  pict_test::SaveCallbackLog save;
  EXPECT_EQ(save.Check(3, false), "") << "no callback at all is legal (refused depth)";
  save.Begin();
  save.GetRow(2);
  save.GetRow(1);
  save.GetRow(0);
  save.End();
  EXPECT_EQ(save.Check(3, true), "");
  EXPECT_NE(save.Check(3, false), "");
  save.Reset();
  save.Begin();
  save.End();
  save.End();
  EXPECT_NE(save.Check(3, false), "");

  pict_test::RowCallbackLog rows;
  rows.Row(10, 3, 1);
  rows.Row(11, 3, 1);
  EXPECT_EQ(rows.Check(10, 15, 100), "");
  rows.Reset();
  rows.Row(0, 3, 1);
  EXPECT_NE(rows.Check(0, 1, 1), "") << "a one-row image's row carries 4 and 8";
}

Bytes ProbeFixture(int version, bool extended) {
  PixMapSpec s;
  s.bounds = Frame(8, 8);
  s.colours = {{0, 0, 0}, {255, 255, 255}};
  PictBuilder b;
  if (version == 1) {
    s.opcode = 0x90;
    s.bitmap = true;
    b.HeaderV1(Frame(8, 8)).Op1(0xA0).Be16(1).PixMapOp(s, 1);
    return b.bytes;
  }
  if (extended) b.HeaderV2Ext(Frame(8, 8), 72, 72, Frame(8, 8));
  else b.HeaderV2(Frame(8, 8));
  b.ShortComment(1).LongComment(2, {1, 2, 3}).ClipRect(Frame(8, 8)).Op(0x0300).Zeros(6).PixMapOp(s);
  return b.bytes;
}

// fltInfo on the host's handle: any failed read or seek refuses the file,
// and the probe holds nothing afterwards.
TEST(FaultSweepPaths, RasterProbe) {
  for (int form = 0; form < 3; ++form) {
    pict_test::MemFile file(ProbeFixture(form == 0 ? 1 : 2, form == 2));
    const int32_t h = krnOpen(file.name(), 0x8000, 0x100);
    ASSERT_GE(h, 0);
    ImageInfo info{};
    FaultSweepSpec spec;
    spec.name = "probe, form " + std::to_string(form);
    spec.op = [&] {
      InfoRequest request{};
      request.stream = h;
      request.info = &info;
      return fltInfo(&request);
    };
    spec.expect.read = kPictErrNotPict;
    spec.expect.seek = kPictErrNotPict;
    spec.check = [&](const FaultRun& run) { EXPECT_EQ(run.cleanResult, kPictOk) << spec.name; };
    EXPECT_GT(pict_test::FaultSweep(spec), 3);
    krnClose(h);
  }
}

}  // namespace
