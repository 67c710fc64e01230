// Run-time library: counted strings and memory comparison.
#include "core.h"

namespace {
// Handles counted 16-bit strings, whose Length and MaximumLength are in bytes, and compares
// memory. Copy and append write into the caller's buffer and add a terminator only if it fits, so
// readers must rely on Length. Case-insensitive comparison folds only a to z.
WCHAR UpcaseChar(WCHAR c) { return (c >= L'a' && c <= L'z') ? WCHAR(c - L'a' + L'A') : c; }
}  // namespace

extern "C" {

// Returns the number of equal leading bytes, so a full match equals Length: 1 2 3 against 1 2 4
// gives 2.
SIZE_T NTAPI RtlCompareMemory(const VOID *Source1, const VOID *Source2, SIZE_T Length) {
  auto a = static_cast<const UCHAR *>(Source1);
  auto b = static_cast<const UCHAR *>(Source2);
  SIZE_T i = 0;
  while (i < Length && a[i] == b[i]) ++i;
  return i;
}

VOID NTAPI RtlInitUnicodeString(PUNICODE_STRING DestinationString, PCWSTR SourceString) {
  // Nothing is copied; the source must outlive the string.
  DestinationString->Buffer = const_cast<PWSTR>(SourceString);
  if (SourceString == nullptr) {
    DestinationString->Length = DestinationString->MaximumLength = 0;
    return;
  }
  SIZE_T n = 0;
  while (SourceString[n]) ++n;
  // Length leaves out the terminator and MaximumLength includes it: "abc" gives 6 and 8.
  DestinationString->Length = USHORT(n * sizeof(WCHAR));
  DestinationString->MaximumLength = USHORT((n + 1) * sizeof(WCHAR));
}

VOID NTAPI RtlCopyUnicodeString(PUNICODE_STRING DestinationString, PCUNICODE_STRING SourceString) {
  if (SourceString == nullptr) {
    DestinationString->Length = 0;
    return;
  }
  USHORT n = SourceString->Length;
  // Excess text is cut without an error: 10 bytes into a maximum of 6 leave three characters and
  // no terminator.
  if (n > DestinationString->MaximumLength) n = DestinationString->MaximumLength;
  __builtin_memcpy(DestinationString->Buffer, SourceString->Buffer, n);
  DestinationString->Length = n;
  if (n + sizeof(WCHAR) <= DestinationString->MaximumLength)
    DestinationString->Buffer[n / sizeof(WCHAR)] = 0;
}

NTSTATUS NTAPI RtlAppendUnicodeStringToString(PUNICODE_STRING Destination,
                                              PCUNICODE_STRING Source) {
  USHORT n = Source->Length;
  if (n == 0) return STATUS_SUCCESS;
  // Appends everything or nothing. The sum is widened so that it cannot wrap at 16 bits.
  if (ULONG(Destination->Length) + n > Destination->MaximumLength) return STATUS_BUFFER_TOO_SMALL;
  // A move permits overlap, as when a string is appended to itself.
  __builtin_memmove(reinterpret_cast<PUCHAR>(Destination->Buffer) + Destination->Length,
                    Source->Buffer, n);
  Destination->Length = USHORT(Destination->Length + n);
  if (ULONG(Destination->Length) + sizeof(WCHAR) <= Destination->MaximumLength)
    Destination->Buffer[Destination->Length / sizeof(WCHAR)] = 0;
  return STATUS_SUCCESS;
}

NTSTATUS NTAPI RtlAppendUnicodeToString(PUNICODE_STRING Destination, PCWSTR Source) {
  if (Source == nullptr) return STATUS_SUCCESS;
  UNICODE_STRING s;
  RtlInitUnicodeString(&s, Source);
  return RtlAppendUnicodeStringToString(Destination, &s);
}

BOOLEAN NTAPI RtlEqualUnicodeString(PCUNICODE_STRING String1, PCUNICODE_STRING String2,
                                    BOOLEAN CaseInSensitive) {
  if (String1->Length != String2->Length) return FALSE;
  for (USHORT i = 0; i < String1->Length / sizeof(WCHAR); ++i) {
    WCHAR a = String1->Buffer[i], b = String2->Buffer[i];
    if (CaseInSensitive) {
      a = UpcaseChar(a);
      b = UpcaseChar(b);
    }
    if (a != b) return FALSE;
  }
  return TRUE;
}

}  // extern "C"
