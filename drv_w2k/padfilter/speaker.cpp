/*
 * Speaker feedback: clicks and tones on the PC speaker through timer
 * channel 2 (ports 0x42, 0x43) and the speaker control port 0x61.
 */
#include "padfilter.h"

#define PORT_TIMER2 ((PUCHAR)0x42)
#define PORT_TIMER_MODE ((PUCHAR)0x43)
#define PORT_SPEAKER ((PUCHAR)0x61)
#define TIMER_INPUT_HZ 1193180
#define TIMER2_SQUARE_WAVE 0xB6 /* channel 2, low then high byte, mode 3, binary */
#define SPEAKER_GATE 0x01
#define SPEAKER_DATA 0x02

/* Driver-wide: one writer at a time on the ports; a sound that meets a
 * writer is dropped, never queued. */
static LONG SpeakerBusy;
static LONG ToneActive;
static USHORT ToneRemaining;

VOID SpeakerClick(ULONG Microseconds)
{
    if (InterlockedExchange(&SpeakerBusy, 1) != 0)
        return;
    WRITE_PORT_UCHAR(PORT_SPEAKER, SPEAKER_DATA);
    StallMicroseconds(Microseconds);
    WRITE_PORT_UCHAR(PORT_SPEAKER, READ_PORT_UCHAR(PORT_SPEAKER) & ~(SPEAKER_GATE | SPEAKER_DATA));
    InterlockedExchange(&SpeakerBusy, 0);
}

VOID SpeakerTone(ULONG Hz)
{
    if (InterlockedExchange(&SpeakerBusy, 1) != 0)
        return;
    if (Hz != 0) {
        ULONG divisor = TIMER_INPUT_HZ / Hz;
        if (divisor > 0xFFFF)
            divisor = 0xFFFF; /* below 19 Hz the divisor would not fit its 16 bits */
        WRITE_PORT_UCHAR(PORT_TIMER_MODE, TIMER2_SQUARE_WAVE);
        WRITE_PORT_UCHAR(PORT_TIMER2, (UCHAR)(divisor & 0xFF));
        WRITE_PORT_UCHAR(PORT_TIMER2, (UCHAR)(divisor >> 8));
        WRITE_PORT_UCHAR(PORT_SPEAKER, READ_PORT_UCHAR(PORT_SPEAKER) | SPEAKER_GATE | SPEAKER_DATA);
    } else {
        WRITE_PORT_UCHAR(PORT_SPEAKER, READ_PORT_UCHAR(PORT_SPEAKER) & ~(SPEAKER_GATE | SPEAKER_DATA));
    }
    InterlockedExchange(&SpeakerBusy, 0);
}

VOID PlayTimedTone(ULONG Hz, USHORT Packets)
{
    if (InterlockedCompareExchange(&SpeakerBusy, 0, 0) != 0)
        return;
    SpeakerTone(Hz);
    if (Hz != 0) {
        ToneActive = 1;
        ToneRemaining = Packets;
    } else {
        ToneActive = 0;
        ToneRemaining = 0;
    }
}

VOID RegionClick(void)
{
    SpeakerClick(60);
}

VOID RegionTone(ULONG Code)
{
    PlayTimedTone(Code == REGION_ENTER_TONE ? 3080 : 3520, 1);
}

/* The timed tone counts pad packets, so it needs no timer. */
BOOLEAN TimedToneStep(void)
{
    if (!ToneActive)
        return FALSE;
    if (ToneRemaining > 0) {
        ToneRemaining--;
    } else {
        ToneActive = 0;
        SpeakerTone(0);
    }
    return TRUE;
}

BOOLEAN SpeakerIsBusy(void)
{
    return InterlockedCompareExchange(&SpeakerBusy, 0, 0) != 0;
}

VOID ResetSpeakerState(void)
{
    SpeakerBusy = 0;
    ToneActive = 0;
    ToneRemaining = 0;
}

/* The time base of the drag and extension sounds, in pad packets. */
#define SOUND_PERIOD 20

static VOID TapClicks(PadContext *Context, DeviceSettings *Settings)
{
    if (Context->TapButton && Settings->EnableTap) {
        if (!Context->LeftTapClick) {
            if (Settings->SoundFlags & SOUND_FLAG_LEFT_TAP)
                SpeakerClick(60);
            Context->LeftTapClick = 1;
        }
    } else {
        Context->LeftTapClick = 0;
    }
    BOOLEAN right = (Context->CornerButton && Settings->CornerTapButton) ||
                    (Context->ZoneTrigger[0] && Settings->EnableGestures) ||
                    (Context->ZoneTrigger[1] && (Context->HotZoneMask & 0x2)) ||
                    (Context->ZoneTrigger[2] && (Context->HotZoneMask & 0x4)) ||
                    (Context->ZoneTrigger[3] && (Context->HotZoneMask & 0x8));
    if (right) {
        if (!Context->RightTapClick) {
            if (Settings->SoundFlags & SOUND_FLAG_RIGHT_TAP)
                SpeakerClick(240);
            Context->RightTapClick = 1;
        }
    } else {
        Context->RightTapClick = 0;
    }
}

static VOID DragSound(PadContext *Context)
{
    USHORT &c = Context->DragSoundCounter;
    if (Context->DragState != DRAG_NONE) {
        if (!Context->DragSound) {
            SpeakerClick(120);
            Context->DragSound = 1;
            c = 0;
        } else {
            if (c <= SOUND_PERIOD / 4)
                c++;
            if (c == SOUND_PERIOD / 4)
                SpeakerClick(120);
        }
    } else if (Context->DragSound) {
        c++;
        if (c > 3 * SOUND_PERIOD / 8) {
            SpeakerClick(120);
            c = 0;
        } else if (c == SOUND_PERIOD / 4) {
            SpeakerClick(120);
            Context->DragSound = 0;
        }
    }
}

static VOID ExtensionSound(PadContext *Context, DeviceSettings *Settings)
{
    USHORT &e = Context->ExtensionCounter;
    if ((Settings->MotionExtenders & 1) && Context->DragState >= DRAG_AT_EDGE) {
        if (!Context->ExtensionSound) {
            SpeakerTone(220);
            Context->ExtensionSound = 1;
            e = 0;
        } else {
            if (e <= SOUND_PERIOD / 8)
                e++;
            if (e == SOUND_PERIOD / 8)
                SpeakerTone(0);
        }
    } else if (Context->ExtensionSound) {
        e++;
        if (e > SOUND_PERIOD / 4) {
            SpeakerTone(330);
            e = 0;
        } else if (e == SOUND_PERIOD / 8) {
            SpeakerTone(0);
            Context->ExtensionSound = 0;
        }
    }
}

VOID PerPacketSounds(PadContext *Context, DeviceSettings *Settings)
{
    /* A timed tone owns the speaker until its packets have run out. */
    if (TimedToneStep())
        return;
    if (SpeakerIsBusy())
        return;
    if (Context->DragState == DRAG_NONE)
        TapClicks(Context, Settings);
    if (Settings->SoundFlags & SOUND_FLAG_DRAG)
        DragSound(Context);
    if (Settings->SoundFlags & SOUND_FLAG_EXTENDED_REGION)
        ExtensionSound(Context, Settings);
}

/* The clicks a drag would have ended with, when the idle timer cuts it:
 * at most 13 passes of 6 ms at DISPATCH_LEVEL. */
VOID DragEndClicks(PadContext *Context)
{
    USHORT &c = Context->DragSoundCounter;
    while (Context->DragSound) {
        c++;
        if (c > 3 * SOUND_PERIOD / 5) {
            SpeakerClick(120);
            c = 0;
        } else if (c == SOUND_PERIOD / 8 || c == 3 * SOUND_PERIOD / 8) {
            SpeakerClick(120);
        } else if (c == SOUND_PERIOD / 2) {
            SpeakerClick(120);
            Context->DragSound = 0;
            Context->ExtensionSound = 0;
        }
        BusyWaitMs(6);
    }
}
