// _outp and _inp: a 9x program reaches the same simulated ports the HAL
// serves (the speaker's timer and gate); on the NT family the access is a
// privileged instruction in user mode, reported through the verifier.
#include <conio.h>

#include "internal.h"

extern "C" {
UCHAR NTAPI READ_PORT_UCHAR(PUCHAR Port);
VOID NTAPI WRITE_PORT_UCHAR(PUCHAR Port, UCHAR Value);
}

namespace {

constexpr const char *kUserPortIo = "port I/O from a user-mode program on the NT family";

bool Allowed(const char *call) {
  if (win32sim::IsWindows9x(PsGetCurrentProcess())) return true;
  ntsim::detail::Violate(kUserPortIo, call);
  return false;
}

PUCHAR PortAddress(unsigned short port) { return reinterpret_cast<PUCHAR>(ULONG_PTR(port)); }

}  // namespace

extern "C" {

int WINAPIV _outp(unsigned short port, int databyte) {
  if (Allowed("_outp")) WRITE_PORT_UCHAR(PortAddress(port), UCHAR(databyte));
  return databyte & 0xFF;
}

int WINAPIV _inp(unsigned short port) {
  if (!Allowed("_inp")) return 0xFF;
  return READ_PORT_UCHAR(PortAddress(port));
}

}  // extern "C"
