#include <climits>

#include "krn_state.h"

namespace krn {

State& state() {
  static State s;  // the kernel's own bookkeeping, shared by every caller
  return s;
}

bool takeFault(State& s, KrnService service) {
  // A long-running host (a batch over an archive) passes 2^31 calls; the
  // count then stays at its top rather than wrapping.
  if (s.calls < INT32_MAX) ++s.calls;
  if (s.faultCountdown == 0) return false;
  if (s.faultService != kKrnSvcAny && s.faultService != service) return false;
  if (--s.faultCountdown != 0) return false;
  switch (service) {
    case kKrnSvcClose:
    case kKrnSvcFree:
    case kKrnSvcInitBitmap:
      return false;  // cannot fail; the turn passes
    default:
      return true;
  }
}

void logCall(State& s, KrnService service, intptr_t a0, intptr_t a1, intptr_t a2,
             intptr_t a3, intptr_t result, bool failed) {
  if (!s.logging) return;
  s.log.push_back(KrnCall{service, {a0, a1, a2, a3}, result, failed ? 1 : 0});
}

}  // namespace krn

using krn::state;

extern "C" {

const char* krnServiceName(int32_t service) {
  static const char* const names[kKrnSvcCount] = {
      "krnOpen", "krnClose", "krnRead", "krnSeek", "krnWrite",
      "krnAlloc", "krnFree", "krnInitBitmap", "krnCreatePalette"};
  if (service < 0 || service >= kKrnSvcCount) return "any";
  return names[service];
}

int32_t krnDiagOpenHandles(void) {
  std::lock_guard<std::mutex> g(state().lock);
  return state().openHandles;
}

int32_t krnDiagLiveBlocks(void) {
  std::lock_guard<std::mutex> g(state().lock);
  return state().liveBlocks;
}

int32_t krnDiagLivePalettes(void) {
  std::lock_guard<std::mutex> g(state().lock);
  return state().livePalettes;
}

void krnDiagReset(void) {
  std::lock_guard<std::mutex> g(state().lock);
  auto& s = state();
  s.calls = 0;
  s.logging = false;
  s.log.clear();
  s.faultService = kKrnSvcAny;
  s.faultCountdown = 0;
}

int32_t krnDiagCallCount(void) {
  std::lock_guard<std::mutex> g(state().lock);
  return state().calls;
}

void krnDiagLogEnable(int32_t on) {
  std::lock_guard<std::mutex> g(state().lock);
  state().logging = on != 0;
}

int32_t krnDiagLogSize(void) {
  std::lock_guard<std::mutex> g(state().lock);
  return static_cast<int32_t>(state().log.size());
}

int32_t krnDiagLogEntry(int32_t index, KrnCall* out) {
  std::lock_guard<std::mutex> g(state().lock);
  auto& log = state().log;
  if (index < 0 || static_cast<size_t>(index) >= log.size() || out == nullptr) return 0;
  *out = log[static_cast<size_t>(index)];
  return 1;
}

void krnDiagFailCall(int32_t service, int32_t n) {
  std::lock_guard<std::mutex> g(state().lock);
  state().faultService = service;
  state().faultCountdown = n > 0 ? n : 0;
}

}  // extern "C"
