// The shell's allocator (the task allocator SHGetMalloc hands out): one
// object for every process, which keeps each live block with its owner so
// that a test sees what a program left allocated, and reports a block it
// never handed out being freed. References are counted per process; the
// object itself lives for the whole run, as the system's does.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell.h"

using namespace win32sim;
using namespace win32sim::impl;

extern "C" {
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IMalloc = {0x00000002, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
}

namespace {

// The object has no fields of its own: counts and blocks sit in Sh(), keyed by process and by
// address. Alloc, Realloc and Free must keep Blocks in step with the C heap, since GetSize and
// DidAlloc answer from Blocks alone.
class ShellMalloc final : public IMalloc {
 public:
  STDMETHOD(QueryInterface)(REFIID riid, void **ppvObject) override {
    if (ppvObject == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IMalloc)) {
      *ppvObject = static_cast<IMalloc *>(this);
      AddRef();
      return S_OK;
    }
    *ppvObject = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ULONG(++Sh().References[PsGetCurrentProcess()]); }
  STDMETHOD_(ULONG, Release)() override {
    // The count stops at zero, so an extra Release neither makes it negative nor destroys
    // anything.
    LONG &count = Sh().References[PsGetCurrentProcess()];
    if (count > 0) --count;
    return ULONG(count);
  }
  STDMETHOD_(void *, Alloc)(SIZE_T cb) override { return ShellAlloc(cb); }
  STDMETHOD_(void *, Realloc)(void *pv, SIZE_T cb) override {
    if (pv == nullptr) return ShellAlloc(cb);
    // A zero size frees the block, so the null returned here is not a failure.
    if (cb == 0) {
      Free(pv);
      return nullptr;
    }
    auto &blocks = Sh().Blocks;
    auto it = blocks.find(pv);
    if (it == blocks.end()) {
      Unknown("IMalloc::Realloc", pv);
      return nullptr;
    }
    // Tested before the heap is touched, so an injected failure, like a real one from realloc,
    // leaves the old block valid and still recorded.
    if (ShellFaultDue(ShellFault::Alloc)) return nullptr;
    void *moved = std::realloc(pv, cb);
    if (moved == nullptr) return nullptr;
    // Copied out before erase invalidates the iterator, then filed under the new address. Process
    // and Time carry over: growing 16 bytes to 64 changes only Size, and the block still counts
    // for its first owner.
    ShellState::Block block = it->second;
    blocks.erase(it);
    block.Size = cb;
    blocks[moved] = block;
    return moved;
  }
  STDMETHOD_(void, Free)(void *pv) override {
    if (pv == nullptr) return;
    auto &blocks = Sh().Blocks;
    auto it = blocks.find(pv);
    // An address not in Blocks is reported and left alone, because passing it to std::free could
    // corrupt the heap.
    if (it == blocks.end()) {
      Unknown("IMalloc::Free", pv);
      return;
    }
    blocks.erase(it);
    std::free(pv);
  }
  STDMETHOD_(SIZE_T, GetSize)(void *pv) override {
    auto size = ShellBlockSize(pv);
    return size ? *size : SIZE_T(-1);
  }
  STDMETHOD_(int, DidAlloc)(void *pv) override { return ShellBlockSize(pv) ? 1 : 0; }
  STDMETHOD_(void, HeapMinimize)() override {}

 private:
  static void Unknown(const char *call, void *pv) {
    char address[24];
    std::snprintf(address, sizeof address, "%p", pv);
    ntsim::detail::Violate(rule::kShellFreeUnknown, std::string(call) + " of " + address);
  }
};

ShellMalloc g_malloc;

}  // namespace

namespace win32sim::impl {

void *ShellAlloc(SIZE_T size) {
  if (ShellFaultDue(ShellFault::Alloc)) return nullptr;
  // A zero-byte request still takes one byte, so success is never a null pointer. The size
  // recorded stays 0, and GetSize then answers 0, not -1.
  void *block = std::malloc(size ? size : 1);
  if (block == nullptr) return nullptr;
  Sh().Blocks[block] = {PsGetCurrentProcess(), size, ntsim::Now()};
  return block;
}

std::optional<SIZE_T> ShellBlockSize(const void *block) {
  auto &blocks = Sh().Blocks;
  auto it = blocks.find(const_cast<void *>(block));
  if (it == blocks.end()) return std::nullopt;
  return it->second.Size;
}

}  // namespace win32sim::impl

namespace win32sim {

std::vector<ShellBlock> ShellBlocks(PEPROCESS process) {
  std::vector<ShellBlock> out;
  for (auto &[block, b] : Sh().Blocks)
    if (b.Process == process) out.push_back({block, b.Size, b.Time});
  return out;
}

LONG ShellMallocReferences(PEPROCESS process) {
  // Looked up with find, so that asking about a process adds no entry for it.
  auto &refs = Sh().References;
  auto it = refs.find(process);
  return it == refs.end() ? 0 : it->second;
}

}  // namespace win32sim

extern "C" {

HRESULT WINAPI SHGetMalloc(LPMALLOC *ppMalloc) {
  if (ppMalloc == nullptr) return E_INVALIDARG;
  if (ShellFaultDue(ShellFault::GetMalloc)) {
    *ppMalloc = nullptr;
    return E_FAIL;
  }
  // The reference is counted for the calling process, which owes a Release for it.
  g_malloc.AddRef();
  *ppMalloc = &g_malloc;
  return S_OK;
}

}  // extern "C"
