/* The record header as a C client compiles it: the layout it sees. */
#include <feedrecord.h>

void FeedRecordLayoutFromC(size_t layout[6])
{
  layout[0] = sizeof(FeedRecord);
  layout[1] = offsetof(FeedRecord, Parts[1]);
  layout[2] = offsetof(FeedRecord, Parts[2].Filter.Reserved);
  layout[3] = offsetof(FeedRecord, Parts[2].Raw.Flags);
  layout[4] = sizeof(FeedRawPart);
  layout[5] = FEED_RAW | FEED_FILTER_A | FEED_FILTER_B | FEED_SENDMESSAGE;
}
