/*
 * The records of the touchpad library's data feeds, as its clients receive
 * them, and the feed flags that choose what a record carries. Byte-packed
 * and little-endian; for C as well as C++.
 *
 * A record is a type mask followed by the sub-records it names, always in
 * the order raw, path A, path B, with nothing in between: a record with the
 * mask FEED_RAW | FEED_FILTER_B is 20 bytes, its raw part in Parts[0] and
 * its path-B part in Parts[1]. A record is 4 + 8 bytes per sub-record (12,
 * 20 or 28); sizeof(FeedRecord) is the largest.
 */
#ifndef TACTRA_FEEDRECORD_H
#define TACTRA_FEEDRECORD_H

#include <stddef.h>
#include <windows.h>

/* ---- Feed flags ------------------------------------------------------------------------ */

#define FEED_SENDMESSAGE 0x1 /* deliver by SendMessage; never in a record's mask */
#define FEED_RAW 0x2         /* every record carries the sample as read */
#define FEED_FILTER_A 0x4    /* the light smoothing, while a touch is detected */
#define FEED_FILTER_B 0x8    /* the delayed, classified and FIR-filtered position */

/* ---- Records ----------------------------------------------------------------------------- */

#pragma pack(push, 1)

/* The driver's capture sample exactly as read. */
typedef struct _FeedRawPart {
  WORD X;       /* 0 to 2047 */
  WORD Y;       /* 0 to 1535 */
  WORD Z;       /* pressure, 0 to 255 */
  BYTE Buttons; /* bit 0 physical button 1, bit 1 button 2, bit 2 button 3 */
  BYTE Flags;   /* the driver's tap-engine flags */
} FeedRawPart;

/* A filtered position, in the path's resolution (X and Y / 4, or / 2 when
   high); the status bytes are those of the newest sample, also for path B,
   whose position is 13 samples older. */
typedef struct _FeedFilterPart {
  WORD X;
  WORD Y;
  WORD Reserved; /* 0 */
  BYTE Buttons;
  BYTE Flags;
} FeedFilterPart;

typedef union _FeedPart {
  FeedRawPart Raw;
  FeedFilterPart Filter;
} FeedPart;

typedef struct _FeedRecord {
  DWORD TypeMask;    /* FEED_RAW, FEED_FILTER_A and FEED_FILTER_B of the parts present */
  FeedPart Parts[3]; /* only the first (number of bits in TypeMask) are present */
} FeedRecord;

#pragma pack(pop)

#ifdef __cplusplus
#define FEEDRECORD_ASSERT(e, m) static_assert(e, m)
#else
#define FEEDRECORD_ASSERT(e, m) _Static_assert(e, m)
#endif

FEEDRECORD_ASSERT(sizeof(FeedRawPart) == 8, "FeedRawPart is 8 bytes");
FEEDRECORD_ASSERT(offsetof(FeedRawPart, Y) == 2, "FeedRawPart.Y at 2");
FEEDRECORD_ASSERT(offsetof(FeedRawPart, Z) == 4, "FeedRawPart.Z at 4");
FEEDRECORD_ASSERT(offsetof(FeedRawPart, Buttons) == 6, "FeedRawPart.Buttons at 6");
FEEDRECORD_ASSERT(offsetof(FeedRawPart, Flags) == 7, "FeedRawPart.Flags at 7");
FEEDRECORD_ASSERT(sizeof(FeedFilterPart) == 8, "FeedFilterPart is 8 bytes");
FEEDRECORD_ASSERT(offsetof(FeedFilterPart, Y) == 2, "FeedFilterPart.Y at 2");
FEEDRECORD_ASSERT(offsetof(FeedFilterPart, Reserved) == 4, "FeedFilterPart.Reserved at 4");
FEEDRECORD_ASSERT(offsetof(FeedFilterPart, Buttons) == 6, "FeedFilterPart.Buttons at 6");
FEEDRECORD_ASSERT(offsetof(FeedFilterPart, Flags) == 7, "FeedFilterPart.Flags at 7");
FEEDRECORD_ASSERT(sizeof(FeedPart) == 8, "FeedPart is 8 bytes");
FEEDRECORD_ASSERT(sizeof(FeedRecord) == 28, "FeedRecord is at most 28 bytes");
FEEDRECORD_ASSERT(offsetof(FeedRecord, Parts) == 4, "FeedRecord.Parts at 4");
FEEDRECORD_ASSERT(offsetof(FeedRecord, Parts[1]) == 12, "FeedRecord.Parts[1] at 12");
FEEDRECORD_ASSERT(offsetof(FeedRecord, Parts[2]) == 20, "FeedRecord.Parts[2] at 20");

#undef FEEDRECORD_ASSERT

#endif /* TACTRA_FEEDRECORD_H */
