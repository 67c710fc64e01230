/*
 * winmm as the system's programs see it: the MCI command interface of the
 * CD-audio device (mciSendCommandA) and the auxiliary audio devices'
 * volume (aux*). Only what the programs call.
 */
#ifndef _INC_MMSYSTEM
#define _INC_MMSYSTEM

#include <windef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define WINMMAPI

/* Declares the C interface for CD audio and auxiliary volume. A command goes through
   mciSendCommandA as a command number, a set of flags and the address of that command's parameter
   block; the flags say which fields of the block count. MCI_OPEN returns a device id in its block,
   and later commands name the device by it. The size assertions hold the structures to their
   32-bit layout. */
typedef UINT MMRESULT;
typedef UINT MMVERSION;
typedef DWORD MCIERROR;
typedef UINT MCIDEVICEID;

/* ---- Results ---------------------------------------------------------------------------- */

#define MMSYSERR_BASE 0
#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR (MMSYSERR_BASE + 1)
#define MMSYSERR_BADDEVICEID (MMSYSERR_BASE + 2)
#define MMSYSERR_NOTENABLED (MMSYSERR_BASE + 3)
#define MMSYSERR_NODRIVER (MMSYSERR_BASE + 6)
#define MMSYSERR_NOTSUPPORTED (MMSYSERR_BASE + 8)
#define MMSYSERR_INVALPARAM (MMSYSERR_BASE + 11)

/* MCI errors start at 256, clear of the small MMSYSERR values: MCIERR_HARDWARE is 262. Zero means
   success in both families. */
#define MCIERR_BASE 256
#define MCIERR_INVALID_DEVICE_ID (MCIERR_BASE + 1)
#define MCIERR_UNRECOGNIZED_COMMAND (MCIERR_BASE + 5)
#define MCIERR_HARDWARE (MCIERR_BASE + 6)
#define MCIERR_INVALID_DEVICE_NAME (MCIERR_BASE + 7)
#define MCIERR_OUT_OF_MEMORY (MCIERR_BASE + 8)
#define MCIERR_DEVICE_OPEN (MCIERR_BASE + 9)
#define MCIERR_CANNOT_LOAD_DRIVER (MCIERR_BASE + 10)
#define MCIERR_UNSUPPORTED_FUNCTION (MCIERR_BASE + 18)
#define MCIERR_MISSING_PARAMETER (MCIERR_BASE + 19)
#define MCIERR_DEVICE_NOT_READY (MCIERR_BASE + 20)
#define MCIERR_OUTOFRANGE (MCIERR_BASE + 26)
#define MCIERR_FLAGS_NOT_COMPATIBLE (MCIERR_BASE + 28)
#define MCIERR_MISSING_DEVICE_NAME (MCIERR_BASE + 33)
#define MCIERR_NULL_PARAMETER_BLOCK (MCIERR_BASE + 41)
#define MCIERR_BAD_TIME_FORMAT (MCIERR_BASE + 37)

/* ---- Auxiliary audio devices ------------------------------------------------------------- */

#define MAXPNAMELEN 32

/* These are values of wTechnology, while the next pair are bits of dwSupport. Both sets contain 1,
   so the field decides the meaning. */
#define AUXCAPS_CDAUDIO 1
#define AUXCAPS_AUXIN 2

#define AUXCAPS_VOLUME 0x0001
#define AUXCAPS_LRVOLUME 0x0002

typedef struct tagAUXCAPSA {
  WORD wMid;
  WORD wPid;
  MMVERSION vDriverVersion;
  CHAR szPname[MAXPNAMELEN];
  WORD wTechnology;
  WORD wReserved1;
  DWORD dwSupport;
} AUXCAPSA, *PAUXCAPSA, *LPAUXCAPSA;
typedef AUXCAPSA AUXCAPS;

/* The fields add up without padding: 2 + 2 + 4 + 32 + 2 + 2 + 4 = 48. */
_SIM_STATIC_ASSERT(sizeof(AUXCAPSA) == 48, "AUXCAPSA is 48 bytes");

WINMMAPI UINT WINAPI auxGetNumDevs(void);
/* The last argument is the size of the caller's structure, which limits how much is written. */
WINMMAPI MMRESULT WINAPI auxGetDevCapsA(UINT_PTR uDeviceID, LPAUXCAPSA pac, UINT cbac);
/* The low word is the left channel's volume, the high word the right's. */
WINMMAPI MMRESULT WINAPI auxSetVolume(UINT uDeviceID, DWORD dwVolume);
WINMMAPI MMRESULT WINAPI auxGetVolume(UINT uDeviceID, LPDWORD pdwVolume);

/* ---- MCI --------------------------------------------------------------------------------- */

#define MM_MCINOTIFY 0x03B9

/* These arrive in the wParam of MM_MCINOTIFY, posted to the window in dwCallback when the command
   carried MCI_NOTIFY. */
#define MCI_NOTIFY_SUCCESSFUL 0x0001
#define MCI_NOTIFY_SUPERSEDED 0x0002
#define MCI_NOTIFY_ABORTED 0x0004
#define MCI_NOTIFY_FAILURE 0x0008

/* Commands are plain numbers passed as uMsg, one to a call; they are not combined like the flags. */
#define MCI_OPEN 0x0803
#define MCI_CLOSE 0x0804
#define MCI_PLAY 0x0806
#define MCI_SEEK 0x0807
#define MCI_STOP 0x0808
#define MCI_PAUSE 0x0809
#define MCI_SET 0x080D
#define MCI_STATUS 0x0814
#define MCI_RESUME 0x0855

/* Flags of every command. */
#define MCI_NOTIFY 0x00000001L
#define MCI_WAIT 0x00000002L
#define MCI_FROM 0x00000004L
#define MCI_TO 0x00000008L
#define MCI_TRACK 0x00000010L

/* Flags from 0x100 up have a meaning only together with their command: 0x100 is MCI_OPEN_SHAREABLE
   here, but MCI_SEEK_TO_START, MCI_STATUS_ITEM or MCI_SET_DOOR_OPEN elsewhere. */
#define MCI_OPEN_SHAREABLE 0x00000100L
#define MCI_OPEN_ELEMENT 0x00000200L
#define MCI_OPEN_ALIAS 0x00000400L
#define MCI_OPEN_ELEMENT_ID 0x00000800L
/* Added to MCI_OPEN_TYPE, this says that lpstrDeviceType holds a number such as
   MCI_DEVTYPE_CD_AUDIO instead of a string's address. */
#define MCI_OPEN_TYPE_ID 0x00001000L
#define MCI_OPEN_TYPE 0x00002000L

#define MCI_SEEK_TO_START 0x00000100L
#define MCI_SEEK_TO_END 0x00000200L

#define MCI_STATUS_ITEM 0x00000100L
#define MCI_STATUS_START 0x00000200L

/* Items are consecutive numbers for dwItem, not bits: LENGTH and POSITION joined by "or" would
   give 3, the number of tracks. */
#define MCI_STATUS_LENGTH 0x00000001L
#define MCI_STATUS_POSITION 0x00000002L
#define MCI_STATUS_NUMBER_OF_TRACKS 0x00000003L
#define MCI_STATUS_MODE 0x00000004L
#define MCI_STATUS_MEDIA_PRESENT 0x00000005L
#define MCI_STATUS_TIME_FORMAT 0x00000006L
#define MCI_STATUS_READY 0x00000007L
#define MCI_STATUS_CURRENT_TRACK 0x00000008L

#define MCI_SET_DOOR_OPEN 0x00000100L
#define MCI_SET_DOOR_CLOSED 0x00000200L
#define MCI_SET_TIME_FORMAT 0x00000400L
#define MCI_SET_AUDIO 0x00000800L
#define MCI_SET_ON 0x00002000L
#define MCI_SET_OFF 0x00004000L

/* Zero stands for all channels, so dwAudio must be compared with it; a bit test would never find
   it. */
#define MCI_SET_AUDIO_ALL 0x00000000L
#define MCI_SET_AUDIO_LEFT 0x00000001L
#define MCI_SET_AUDIO_RIGHT 0x00000002L

#define MCI_FORMAT_MILLISECONDS 0
#define MCI_FORMAT_MSF 2
/* The time format decides how dwFrom, dwTo and reported positions are read, so it must be set
   before packed track times are used. */
#define MCI_FORMAT_TMSF 10

#define MCI_STRING_OFFSET 512
/* MCI_STATUS_MODE answers with one of these in dwReturn; MCI_MODE_PLAY, for example, is 512 + 14 =
   526. */
#define MCI_MODE_NOT_READY (MCI_STRING_OFFSET + 12)
#define MCI_MODE_STOP (MCI_STRING_OFFSET + 13)
#define MCI_MODE_PLAY (MCI_STRING_OFFSET + 14)
#define MCI_MODE_RECORD (MCI_STRING_OFFSET + 15)
#define MCI_MODE_SEEK (MCI_STRING_OFFSET + 16)
#define MCI_MODE_PAUSE (MCI_STRING_OFFSET + 17)
#define MCI_MODE_OPEN (MCI_STRING_OFFSET + 18)

#define MCI_DEVTYPE_CD_AUDIO 516

#define MCI_CD_OFFSET 1088
/* A further dwItem value that asks about the track in dwTrack, given with MCI_TRACK; the answer is
   1088 for audio and 1089 for other. */
#define MCI_CDA_STATUS_TYPE_TRACK 0x00004001L
#define MCI_CDA_TRACK_AUDIO (MCI_CD_OFFSET + 0)
#define MCI_CDA_TRACK_OTHER (MCI_CD_OFFSET + 1)

/* A TMSF time: track in byte 0, minutes in byte 1, seconds in byte 2, frames in byte 3. */
#define MCI_TMSF_TRACK(t) ((BYTE)(t))
#define MCI_TMSF_MINUTE(t) ((BYTE)(((WORD)(t)) >> 8))
#define MCI_TMSF_SECOND(t) ((BYTE)((t) >> 16))
#define MCI_TMSF_FRAME(t) ((BYTE)((t) >> 24))
/* Track 3 at 2 minutes 5 seconds gives 0x00050203, from which MCI_TMSF_MINUTE takes 0x0203 >> 8 =
   2. Minutes must fit a byte: 256 would spill into the seconds. */
#define MCI_MAKE_TMSF(t, m, s, f) \
  ((DWORD)(((BYTE)(t) | ((WORD)(m) << 8)) | (((DWORD)(BYTE)(s) | ((WORD)(f) << 8)) << 16)))

/* The blocks below also begin with dwCallback, so code that needs only the window to notify can
   read them through this type. */
typedef struct tagMCI_GENERIC_PARMS {
  DWORD_PTR dwCallback;
} MCI_GENERIC_PARMS, *LPMCI_GENERIC_PARMS;

typedef struct tagMCI_OPEN_PARMSA {
  DWORD_PTR dwCallback;
  /* Filled in by a successful MCI_OPEN; the other fields are input. */
  MCIDEVICEID wDeviceID;
  LPCSTR lpstrDeviceType;
  LPCSTR lpstrElementName;
  LPCSTR lpstrAlias;
} MCI_OPEN_PARMSA, *LPMCI_OPEN_PARMSA;
typedef MCI_OPEN_PARMSA MCI_OPEN_PARMS;

typedef struct tagMCI_PLAY_PARMS {
  DWORD_PTR dwCallback;
  /* Read only when MCI_FROM is given, as dwTo is with MCI_TO. Without MCI_FROM, play starts at the
     current position. */
  DWORD dwFrom;
  DWORD dwTo;
} MCI_PLAY_PARMS, *LPMCI_PLAY_PARMS;

typedef struct tagMCI_SEEK_PARMS {
  DWORD_PTR dwCallback;
  DWORD dwTo;
} MCI_SEEK_PARMS, *LPMCI_SEEK_PARMS;

typedef struct tagMCI_STATUS_PARMS {
  DWORD_PTR dwCallback;
  DWORD_PTR dwReturn;
  DWORD dwItem;
  DWORD dwTrack;
} MCI_STATUS_PARMS, *LPMCI_STATUS_PARMS;

typedef struct tagMCI_SET_PARMS {
  DWORD_PTR dwCallback;
  DWORD dwTimeFormat;
  DWORD dwAudio;
} MCI_SET_PARMS, *LPMCI_SET_PARMS;

/* The sizes hold only with four-byte pointers, as in five fields of four bytes making 20, so a
   64-bit build stops here. */
_SIM_STATIC_ASSERT(sizeof(MCI_OPEN_PARMSA) == 20 && sizeof(MCI_PLAY_PARMS) == 12 &&
                       sizeof(MCI_SEEK_PARMS) == 8 && sizeof(MCI_STATUS_PARMS) == 16 &&
                       sizeof(MCI_SET_PARMS) == 12,
                   "MCI parameter blocks");

WINMMAPI MCIERROR WINAPI mciSendCommandA(MCIDEVICEID mciId, UINT uMsg, DWORD_PTR dwParam1,
                                         DWORD_PTR dwParam2);
#define mciSendCommand mciSendCommandA
#define auxGetDevCaps auxGetDevCapsA

#ifdef __cplusplus
}
#endif

#endif /* _INC_MMSYSTEM */
