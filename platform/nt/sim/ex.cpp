// Non-paged pool: tagged, accounted, never zeroed, poisoned when freed.
#include <cstdlib>
#include <cstring>

#include "core.h"

using namespace ntsim;
using namespace ntsim::detail;

namespace {
constexpr UCHAR kFreshPattern = 0xCD;  // memory handed out is not zeroed
constexpr UCHAR kFreedPattern = 0xDD;
constexpr size_t kQuarantine = 256;  // freed blocks kept back so stale reads show
}  // namespace

extern "C" {

PVOID NTAPI ExAllocatePoolWithTag(POOL_TYPE PoolType, SIZE_T NumberOfBytes, ULONG Tag) {
  UNREFERENCED_PARAMETER(PoolType);
  RequireIrqlAtMost(DISPATCH_LEVEL, rule::kDispatchOnly);
  if (TakeFault(Fault::AllocatePool, Tag)) return nullptr;
  void *p = std::malloc(NumberOfBytes ? NumberOfBytes : 1);
  std::memset(p, kFreshPattern, NumberOfBytes);
  g->PoolBlocks[p] = {Tag, NumberOfBytes};
  ++g->PoolAllocations;
  return p;
}

PVOID NTAPI ExAllocatePool(POOL_TYPE PoolType, SIZE_T NumberOfBytes) {
  return ExAllocatePoolWithTag(PoolType, NumberOfBytes, 0x656E6F4E /* 'None' */);
}

VOID NTAPI ExFreePool(PVOID P) {
  RequireIrqlAtMost(DISPATCH_LEVEL, rule::kDispatchOnly);
  auto it = g->PoolBlocks.find(P);
  if (it == g->PoolBlocks.end()) {
    Violate(rule::kBadPoolFree, Hex(ULONG(ULONG_PTR(P))));
    return;
  }
  std::memset(P, kFreedPattern, it->second.Size);
  g->PoolQuarantine.emplace_back(P, it->second.Size);
  g->PoolBlocks.erase(it);
  while (g->PoolQuarantine.size() > kQuarantine) {
    std::free(g->PoolQuarantine.front().first);
    g->PoolQuarantine.pop_front();
  }
}

VOID NTAPI ExFreePoolWithTag(PVOID P, ULONG Tag) {
  UNREFERENCED_PARAMETER(Tag);
  ExFreePool(P);
}

}  // extern "C"

namespace ntsim {

size_t PoolAllocations() { return g->PoolAllocations; }

size_t PoolBlocks(ULONG tag) {
  size_t n = 0;
  for (auto &[p, b] : g->PoolBlocks)
    if (b.Tag == tag) ++n;
  return n;
}

size_t PoolBytes(ULONG tag) {
  size_t n = 0;
  for (auto &[p, b] : g->PoolBlocks)
    if (b.Tag == tag) n += b.Size;
  return n;
}

namespace detail {
// The driver keeps some blocks for the life of the system; they go with it.
void ReleaseAllPool() {
  for (auto &[p, b] : g->PoolBlocks) std::free(p);
  g->PoolBlocks.clear();
  for (auto &q : g->PoolQuarantine) std::free(q.first);
  g->PoolQuarantine.clear();
}
}  // namespace detail

}  // namespace ntsim
