/*
 * Device settings: the record's defaults, the machine flags of Config1, the
 * acceleration tables, and the per-user values and shortcut table that a
 * user program makes the driver read from its own user's hive.
 */
#include "padfilter.h"

#include <padregistry.h>

/* Each reader builds its key path in a buffer of its own. */
#define PATH_CHARS 256
#define MAX_TEXT_BYTES 512

// The first number of each row counts the entries that follow it, and those entries rise from left
// to right. Row 3, for example, holds 16 entries from 1 to 58. Change a row and its count
// together.
const AccelTable AccelerationTables[7] = {
    {0, {0}},
    {8, {1, 9, 17, 25, 33, 41, 49, 57}},
    {12, {1, 5, 9, 13, 17, 22, 27, 33, 39, 45, 52, 59}},
    {16, {1, 4, 6, 9, 12, 15, 18, 21, 24, 28, 32, 36, 41, 46, 52, 58}},
    {19, {1, 3, 4, 6, 8, 10, 13, 16, 19, 22, 25, 28, 31, 34, 37, 40, 43, 47, 53}},
    {24, {1, 2, 3, 4, 6, 8, 10, 12, 14, 16, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45, 48, 51, 54, 58}},
    {29, {1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37, 39,
          42, 45, 48, 51, 55, 59}},
};

// Rows 1 to 6 can be selected. Type 0 and anything above 6 give NULL, so a NULL table is a normal
// result that stands for no acceleration table.
const AccelTable *AccelerationTableOf(ULONG Type)
{
    return Type == 0 || Type > 6 ? NULL : &AccelerationTables[Type];
}

// Fills the live record in place, not through PublishSettings. Context->Kind must already be set,
// because the ScrollType default depends on it. Without a record nothing changes, not even
// Context->Acceleration.
VOID SetDefaultSettings(PadContext *Context, UCHAR Slot)
{
    UNREFERENCED_PARAMETER(Slot);
    DeviceSettings *s = Context->Settings;
    if (s == NULL)
        return;
    // Clearing first gives 0 to the fields that have no line below, such as DataZoomIn97.
    RtlZeroMemory(s, sizeof(*s));
    s->Reserved0 = 1;
    s->DefaultButton2 = 2;
    s->ButtonMap[0] = 1;
    s->ButtonMap[1] = 2;
    s->ButtonMap[2] = 3;
    s->ButtonMap[3] = 0;
    s->EnableTap = 1;
    s->CornerTapButton = 2;
    s->Rotation = 0;
    // A wheel device starts with scroll type 2, the others with 1.
    s->ScrollType = Context->Kind == DEVICE_KIND_WHEEL ? 2 : 1;
    s->ScrollLines = 3;
    s->Reserved16 = 1;
    s->NoIdleTimer = 0;
    s->SoundFlags = 0x1E04;
    s->Reserved24 = 63;
    s->MotionExtenders = 1;
    s->ShortCuts = 1;
    s->ScrollDataZoom = 0;
    s->ScrollVertical = 1;
    s->ScrollHor = 1;
    s->ScrollZoom = 1;
    s->PointerSensitivity = 100;
    s->AccelerationRef = 0;
    // This number and the table pointer set at the end of the function describe the same choice,
    // so both must name the same row.
    s->Acceleration = 3;
    s->ScrollAreaSound = 0;
    s->ScrollSound = 1;
    s->ZoomSound = 1;
    s->PreviousNextSound = 1;
    s->EnableGestures = 1;
    s->PenEnabled = 0;
    s->SingleTapTime = 8;
    s->DoubleTapTime = 15;
    Context->Acceleration = AccelerationTableOf(3);
}

// Overlays the machine-wide Config1 flags on the record, then sets the button layout, which
// happens even when Config1 is absent. *ForcedModel must be initialised by the caller: it is
// written only when a force bit is set, but may be read below either way.
VOID ApplyConfig1(DeviceSettings *Record, UCHAR Kind, UCHAR Model, UCHAR *ForcedModel,
                  USHORT Firmware)
{
    LONG config;
    if (QueryRegistryNumber(RTL_REGISTRY_SERVICES, PAD_SERVICE_PARAMETERS_W, PAD_VALUE_CONFIG1_W,
                            &config, REG_FORM_DWORD) == REG_NUMBER_OK) {
        ULONG c = (ULONG)config;
        // CONFIG1_DATAZOOM gates the two flags inside; without it they have no effect.
        if (c & CONFIG1_DATAZOOM) {
            if (c & CONFIG1_SCROLL_DATAZOOM)
                Record->ScrollDataZoom = 1;
            if (c & CONFIG1_DATAZOOM_IN97)
                Record->DataZoomIn97 = 1;
        }
        // This has to follow the data zoom block, because it also takes back a ScrollDataZoom that
        // was just set. DataZoomIn97 is left as it is.
        if (c & CONFIG1_NO_SCROLL_REGIONS) {
            Record->ScrollType = 0;
            Record->ScrollZoom = 0;
            Record->ScrollVertical = 0;
            Record->ScrollHor = 0;
            Record->ScrollDataZoom = 0;
        }
        // After the shift, bit 0 stands for model 1 and bit 4 for model 5. A field of binary 00110
        // therefore gives model 2, and a field of 0 leaves *ForcedModel alone.
        ULONG models = (c & CONFIG1_FORCE_MODEL_MASK) >> CONFIG1_FORCE_MODEL_SHIFT;
        for (UCHAR m = 1; m <= 5; m++) {
            if (models & (1u << (m - 1))) {
                *ForcedModel = m; /* the lowest bit wins */
                break;
            }
        }
    }

    /* The button layout: which physical button is the second one. */
    if ((Firmware >= 0x503 && Firmware <= 0x5FF) || Kind != DEVICE_KIND_PAD ||
        Model == PAD_MODEL_CLEVERHERON ||
        (Model == PAD_MODEL_UNKNOWN && *ForcedModel == PAD_MODEL_CLEVERHERON)) {
        Record->DefaultButton2 = 2;
        Record->ButtonMap[0] = 1;
        Record->ButtonMap[1] = 2;
        Record->ButtonMap[2] = 3;
    } else {
        // Here the second and third places trade values: the map becomes 1, 3, 2 instead of 1, 2,
        // 3. ButtonMap[3] is not touched in either branch.
        Record->DefaultButton2 = 3;
        Record->ButtonMap[0] = 1;
        Record->ButtonMap[1] = 3;
        Record->ButtonMap[2] = 2;
    }
}

// Changes only the acceleration of a device, by copying its current record, editing the copy and
// publishing it with the matching table. The shortcut table stays, as NULL is passed for it.
// Returns 1 when done, and 0 for a slot without a context or record or for a type above 6.
ULONG SelectAccelerationTable(UCHAR Slot, ULONG Type, DeviceTable *Table)
{
    PadContext *context = ContextOfSlot(Slot, Table);
    if (context == NULL || context->Settings == NULL || Type > 6)
        return 0;
    DeviceSettings record;
    RtlCopyMemory(&record, context->Settings, sizeof(record));
    record.Acceleration = Type;
    PublishSettings(context, &record, AccelerationTableOf(Type), NULL);
    return 1;
}

/* ---- Names and paths ---------------------------------------------------------------------- */

static const char *const SlotNames[MAX_DEVICE_SLOTS] = PAD_SLOT_NAMES;
// Indexed by the model number; entry 0 also serves for models past the last known one.
static const char *const ModelNames[6] = PAD_MODEL_NAMES;
// Trigger numbers start at 1, so trigger t is found at index t - 1.
static const char *const TriggerNames[10] = PAD_TRIGGER_NAMES;

/* Appends ASCII text to a counted wide buffer; FALSE when it does not fit. */
static BOOLEAN Append(PWCHAR Buffer, ULONG Chars, ULONG *Length, const char *Text)
{
    for (; *Text; Text++) {
        // One place is kept for the terminating zero: a buffer of 32 takes at most 31 characters.
        // On failure the characters already copied stay without a new terminator, so callers must
        // drop the buffer.
        if (*Length + 1 >= Chars)
            return FALSE;
        // The step through UCHAR keeps a character above 0x7F from being sign-extended into a
        // wrong wide character.
        Buffer[(*Length)++] = (WCHAR)(UCHAR)*Text;
    }
    Buffer[*Length] = 0;
    return TRUE;
}

// Builds the device's key name as slot name, blank, kind or model name. Returns its length without
// the terminator, or 0 on failure, when the buffer may hold part of a name.
ULONG DeviceKeyName(PadContext *Context, PWCHAR Buffer, ULONG Chars)
{
    ULONG length = 0;
    if (Chars == 0 || Context->Slot >= MAX_DEVICE_SLOTS)
        return 0;
    Buffer[0] = 0;
    const char *kindName;
    switch (Context->Kind) {
    case DEVICE_KIND_PAD:
        kindName = Context->Model <= PAD_MODEL_CALMHERON ? ModelNames[Context->Model] : ModelNames[0];
        break;
    case DEVICE_KIND_STD:
        kindName = PAD_KIND_NAME_STD;
        break;
    case DEVICE_KIND_WHEEL:
        kindName = PAD_KIND_NAME_WHEEL;
        break;
    default:
        return 0; /* no key for a device of kind 0 */
    }
    if (!Append(Buffer, Chars, &length, SlotNames[Context->Slot]) ||
        !Append(Buffer, Chars, &length, " ") || !Append(Buffer, Chars, &length, kindName))
        return 0;
    return length;
}

/* "Software\Velmor\Tactra\<device key>", and a further sub-path when given. */
static BOOLEAN DeviceKeyPath(PadContext *Context, const char *Below, PWCHAR Path)
{
    // Path must have room for PATH_CHARS characters. The same running length goes through each
    // append, so every piece starts on the terminator of the one before it.
    ULONG length = 0;
    WCHAR name[32];
    if (DeviceKeyName(Context, name, 32) == 0)
        return FALSE;
    if (!Append(Path, PATH_CHARS, &length, PAD_SETTINGS_KEY "\\"))
        return FALSE;
    // The device name is already wide, so it is copied here by hand with the same bound that
    // Append keeps.
    for (ULONG i = 0; name[i]; i++) {
        if (length + 1 >= PATH_CHARS)
            return FALSE;
        Path[length++] = name[i];
    }
    Path[length] = 0;
    if (Below != NULL &&
        (!Append(Path, PATH_CHARS, &length, "\\") || !Append(Path, PATH_CHARS, &length, Below)))
        return FALSE;
    return TRUE;
}

/* ---- Registry values ----------------------------------------------------------------------- */

struct CapturedValue {
    // Stays FALSE when the callback is not called, which is how an absent value is told from one
    // that was read.
    BOOLEAN Found;
    BOOLEAN TooLong;
    ULONG Type;
    // The full length of the stored value, which may be larger than what Data holds when TooLong
    // is set.
    ULONG Length;
    // Room and Data are inputs set by the caller; the other fields are results.
    ULONG Room;
    PUCHAR Data;
};

// Called by RtlQueryRegistryValues for the value that was found. It copies no more than Room bytes
// and reports success even for a longer value, leaving it to the reader to accept or refuse the
// shortened data.
static NTSTATUS NTAPI CaptureValue(PWSTR ValueName, ULONG ValueType, PVOID ValueData,
                                   ULONG ValueLength, PVOID Context, PVOID EntryContext)
{
    UNREFERENCED_PARAMETER(ValueName);
    UNREFERENCED_PARAMETER(Context);
    CapturedValue *v = static_cast<CapturedValue *>(EntryContext);
    v->Found = TRUE;
    v->Type = ValueType;
    v->Length = ValueLength;
    v->TooLong = ValueLength > v->Room;
    RtlCopyMemory(v->Data, ValueData, v->TooLong ? v->Room : ValueLength);
    return STATUS_SUCCESS;
}

/* Reads one value with its exact type and length, at most Room bytes of it. */
static BOOLEAN ReadValue(ULONG RelativeTo, PCWSTR Path, PCWSTR ValueName, CapturedValue *Value)
{
    RTL_QUERY_REGISTRY_TABLE table[2];
    // The zeroed second entry ends the query list.
    RtlZeroMemory(table, sizeof(table));
    table[0].QueryRoutine = CaptureValue;
    table[0].Name = const_cast<PWSTR>(ValueName);
    table[0].EntryContext = Value;
    // With REG_NONE as the default type, a missing value supplies no default and does not reach
    // the callback.
    table[0].DefaultType = REG_NONE;
    Value->Found = FALSE;
    NTSTATUS status =
        RtlQueryRegistryValues(RelativeTo | RTL_REGISTRY_OPTIONAL, Path, table, NULL, NULL);
    // The status alone is not enough, since the query can succeed without finding the value.
    return NT_SUCCESS(status) && Value->Found;
}

/* Decimal text within its length: blanks, a sign, at least one digit, then
 * only terminating zeros. An overflow reads as a number outside every range. */
static ULONG ParseDecimal(const WCHAR *Text, ULONG Chars, LONG *Out)
{
    // Works by count and needs no terminator, as registry text may come without one. Blank, minus,
    // 12 and a zero give -12, while "12a" and "12 " are not numbers.
    ULONG i = 0;
    while (i < Chars && (Text[i] == L' ' || Text[i] == L'\t'))
        i++;
    BOOLEAN negative = FALSE;
    if (i < Chars && (Text[i] == L'+' || Text[i] == L'-')) {
        negative = Text[i] == L'-';
        i++;
    }
    ULONG digits = 0;
    LONGLONG value = 0;
    BOOLEAN overflow = FALSE;
    for (; i < Chars && Text[i] >= L'0' && Text[i] <= L'9'; i++, digits++) {
        value = value * 10 + (Text[i] - L'0');
        // Holding the value at the limit keeps later digits from overflowing the 64-bit sum,
        // however long the text is. The loop goes on so that the text after the digits is still
        // checked.
        if (value > 0x7FFFFFFFLL) {
            overflow = TRUE;
            value = 0x7FFFFFFFLL;
        }
    }
    if (digits == 0)
        return REG_NUMBER_NOT_A_NUMBER;
    for (; i < Chars; i++) {
        if (Text[i] != 0)
            return REG_NUMBER_NOT_A_NUMBER;
    }
    // For -2147483648 the magnitude passes the limit by one, and this branch returns the exact
    // number. Negating it as a LONG would not be possible.
    if (overflow)
        *Out = negative ? (LONG)0x80000000UL : 0x7FFFFFFF;
    else
        *Out = negative ? -(LONG)value : (LONG)value;
    return REG_NUMBER_OK;
}

// Reads one number, stored either as decimal text or as four raw bytes, as Form says. *Out is
// written only when REG_NUMBER_OK is returned. A value longer than MAX_TEXT_BYTES counts as
// missing.
ULONG QueryRegistryNumber(ULONG RelativeTo, PCWSTR Path, PCWSTR ValueName, LONG *Out, ULONG Form)
{
    UCHAR data[MAX_TEXT_BYTES];
    CapturedValue value;
    value.Data = data;
    value.Room = sizeof(data);
    if (!ReadValue(RelativeTo, Path, ValueName, &value) || value.TooLong)
        return REG_NUMBER_MISSING;
    if (Form == REG_FORM_DECIMAL_TEXT) {
        if (value.Type != REG_SZ)
            return REG_NUMBER_MISSING; /* the writers store text */
        // The stored length is in bytes and the parser counts characters: "100" with its
        // terminator is 8 bytes, so 4 characters.
        return ParseDecimal(reinterpret_cast<const WCHAR *>(data), value.Length / sizeof(WCHAR), Out);
    }
    if (value.Length != sizeof(ULONG))
        return REG_NUMBER_MISSING;
    RtlCopyMemory(Out, data, sizeof(ULONG));
    return REG_NUMBER_OK;
}

// Buffer can be changed even when this fails, because the data is copied before the type is
// compared. Callers must not use its contents after REG_NUMBER_MISSING.
ULONG QueryBinaryValue(ULONG RelativeTo, PCWSTR Path, PCWSTR ValueName, PUCHAR Buffer, ULONG Size)
{
    CapturedValue value;
    value.Data = Buffer;
    value.Room = Size; /* a longer value keeps only what fits */
    if (!ReadValue(RelativeTo, Path, ValueName, &value) || value.Type != REG_BINARY)
        return REG_NUMBER_MISSING;
    return REG_NUMBER_OK;
}

/* ---- The per-user values ------------------------------------------------------------------- */

enum ValueRule {
    // Low and High are compared only under this rule; a number outside them leaves the field as it
    // was.
    RuleRange,      /* Low..High into the field */
    RuleAccel,      /* 0..6, and the table */
    RuleEnableTap,  /* 0: tapping off; 1: left tap and the corner */
    RuleButtonSwap, /* 0 or 1, by DefaultButton2 */
    RuleSoundBit,   /* 0 clears Bit, 1 sets it */
    RuleBool,       /* 0 clears, any other number sets 1 */
    RuleOnlyOne,    /* 1 sets 1, any other number sets 0 */
};

// One row ties a registry value name to the record field it sets and the rule that checks it. A
// new plain setting needs only a new row.
struct SettingValue {
    UCHAR Id;
    const WCHAR *Name;
    ValueRule Rule;
    // One byte, so a field named here must start within the first 256 bytes of the record.
    UCHAR Offset; /* of the field in the record */
    UCHAR Width;  /* 1, 2 or 4 */
    LONG Low, High;
    // Used by RuleSoundBit only; the other rows give 0.
    USHORT Bit;
};

// Expands to two initialisers, Offset and Width, so both follow the record if its layout changes.
#define FIELD(f) (UCHAR) offsetof(DeviceSettings, f), (UCHAR) sizeof(((DeviceSettings *)0)->f)

/* The 25 per-user values, in the order they are read. */
static const SettingValue SettingValueTable[] = {
    {1, L"Acceleration", RuleAccel, FIELD(Acceleration), 0, 6, 0},
    {2, L"MotionExtenders", RuleRange, FIELD(MotionExtenders), 0, 2, 0},
    {3, L"Rotation", RuleRange, FIELD(Rotation), 0, 360, 0},
    {4, L"ShortCuts", RuleRange, FIELD(ShortCuts), 0, 1, 0},
    {5, L"PointerSensitivity", RuleRange, FIELD(PointerSensitivity), 25, 350, 0},
    {6, L"EnableTap", RuleEnableTap, FIELD(EnableTap), 0, 1, 0},
    {7, L"PenEnabled", RuleRange, FIELD(PenEnabled), 0, 1, 0},
    {8, L"ButtonSwap", RuleButtonSwap, FIELD(ButtonMap), 0, 1, 0},
    {9, L"LeftTapSound", RuleSoundBit, FIELD(SoundFlags), 0, 1, SOUND_FLAG_LEFT_TAP},
    {10, L"RightTapSound", RuleSoundBit, FIELD(SoundFlags), 0, 1, SOUND_FLAG_RIGHT_TAP},
    {11, L"DragSound", RuleSoundBit, FIELD(SoundFlags), 0, 1, SOUND_FLAG_DRAG},
    {12, L"ExtendedRegionSound", RuleSoundBit, FIELD(SoundFlags), 0, 1, SOUND_FLAG_EXTENDED_REGION},
    {13, L"ScrollType", RuleRange, FIELD(ScrollType), 0, 2, 0},
    {15, L"ScrollZoom", RuleBool, FIELD(ScrollZoom), 0, 0, 0},
    {16, L"ScrollVertical", RuleBool, FIELD(ScrollVertical), 0, 0, 0},
    {17, L"ScrollHor", RuleBool, FIELD(ScrollHor), 0, 0, 0},
    {18, L"ScrollAreaSound", RuleBool, FIELD(ScrollAreaSound), 0, 0, 0},
    {19, L"ScrollSound", RuleBool, FIELD(ScrollSound), 0, 0, 0},
    {20, L"ZoomSound", RuleBool, FIELD(ZoomSound), 0, 0, 0},
    {21, L"PreviousNextSound", RuleBool, FIELD(PreviousNextSound), 0, 0, 0},
    {22, L"EnableGestures", RuleBool, FIELD(EnableGestures), 0, 0, 0},
    {23, L"SingleTapTime", RuleRange, FIELD(SingleTapTime), 6, 40, 0},
    {26, L"ScrollDataZoom", RuleBool, FIELD(ScrollDataZoom), 0, 0, 0},
    {27, L"DefaultButton2", RuleRange, FIELD(DefaultButton2), 1, 3, 0},
    {30, L"DataZoomIn97", RuleOnlyOne, FIELD(DataZoomIn97), 0, 0, 0},
};

// Writes a number into the field the row describes, cut to the field's width. Range checks belong
// to ApplyValue and must come first.
static VOID StoreField(DeviceSettings *Record, const SettingValue *Entry, ULONG Value)
{
    PUCHAR field = reinterpret_cast<PUCHAR>(Record) + Entry->Offset;
    switch (Entry->Width) {
    case 1:
        *field = (UCHAR)Value;
        break;
    case 2: {
        USHORT v = (USHORT)Value;
        // Copied bytewise, so the field needs no particular alignment in the record.
        RtlCopyMemory(field, &v, sizeof(v));
        break;
    }
    default:
        RtlCopyMemory(field, &Value, sizeof(Value));
        break;
    }
}

/* Applies one value's rule to the record; the table selection goes to *Accel. */
static VOID ApplyValue(DeviceSettings *Record, const AccelTable **Accel, const SettingValue *Entry,
                       LONG Value)
{
    switch (Entry->Rule) {
    case RuleRange:
        if (Value >= Entry->Low && Value <= Entry->High)
            StoreField(Record, Entry, (ULONG)Value);
        break;
    case RuleAccel:
        // Value 0 is accepted too and selects no table: *Accel becomes NULL while the record
        // stores 0.
        if (Value >= 0 && Value <= 6) {
            *Accel = AccelerationTableOf((ULONG)Value);
            Record->Acceleration = (ULONG)Value;
        }
        break;
    case RuleEnableTap:
        if (Value == 0) {
            Record->EnableTap = 0;
            Record->CornerTapButton = 0;
        } else if (Value == 1) {
            Record->EnableTap = 1;
            Record->CornerTapButton = 2;
        }
        break;
    case RuleButtonSwap:
        if (Value == 0 || Value == 1) {
            // DefaultButton2 says which place holds the second button. If it is 2, swap 0 gives
            // the map 1, 2, 3 and swap 1 gives 2, 1, 3. Otherwise they give 1, 3, 2 and 2, 3, 1.
            BOOLEAN second = Record->DefaultButton2 == 2;
            UCHAR first = Value == 0 ? 1 : 2;
            UCHAR other = Value == 0 ? 2 : 1;
            Record->ButtonMap[0] = first;
            Record->ButtonMap[1] = second ? other : 3;
            Record->ButtonMap[2] = second ? 3 : other;
        }
        break;
    case RuleSoundBit:
        if (Value == 0)
            Record->SoundFlags &= (USHORT)~Entry->Bit;
        else if (Value == 1)
            Record->SoundFlags |= Entry->Bit;
        break;
    case RuleBool:
        StoreField(Record, Entry, Value != 0 ? 1 : 0);
        break;
    case RuleOnlyOne:
        StoreField(Record, Entry, Value == 1 ? 1 : 0);
        break;
    }
}

/* Reads the per-user values into Record; the table the "Acceleration"
 * value selects goes to *Accel, to be published with the record. */
static VOID LoadUserValues(UCHAR Kind, UCHAR Slot, DeviceSettings *Record, PadContext *Context,
                           const AccelTable **Accel)
{
    // The key path is built from Context, so these arguments only decide whether anything is read.
    if (Slot >= MAX_DEVICE_SLOTS || Kind == DEVICE_KIND_NONE || Record == NULL)
        return;
    WCHAR path[PATH_CHARS];
    if (!DeviceKeyPath(Context, NULL, path))
        return;
    for (ULONG i = 0; i < sizeof(SettingValueTable) / sizeof(SettingValueTable[0]); i++) {
        LONG value;
        // A missing or malformed value is skipped, so the record keeps what the caller put there.
        // RTL_REGISTRY_USER means the hive of the current user, so this must run in that user's
        // thread.
        if (QueryRegistryNumber(RTL_REGISTRY_USER, path, SettingValueTable[i].Name, &value,
                                REG_FORM_DECIMAL_TEXT) == REG_NUMBER_OK)
            ApplyValue(Record, Accel, &SettingValueTable[i], value);
    }
}

// Loads the values straight into the caller's record, without the locking and publishing that
// ReloadDevice does. Starting from the current table keeps it when no valid "Acceleration" value
// exists.
VOID LoadUserSettings(UCHAR Kind, UCHAR Slot, UCHAR Model, DeviceSettings *Record,
                      PadContext *Context)
{
    UNREFERENCED_PARAMETER(Model);
    const AccelTable *accel = Context->Acceleration;
    LoadUserValues(Kind, Slot, Record, Context, &accel);
    Context->Acceleration = accel;
}

/* ---- The shortcut table --------------------------------------------------------------------- */

#define TRIGGER_COUNT 10
#define HOT_ZONE_FIRST_TRIGGER TRIGGER_TAP3

struct ShortcutBuild {
    UCHAR Table[SHORTCUT_TABLE_BYTES];
    // Number of entries in use, packed from the start of Table. It is also the index of the next
    // free entry.
    ULONG Filled;
    UCHAR CornerTapButton;
    // Bit z stands for hot zone z, 0 to 3.
    UCHAR HotZoneMask;
};

// A zero key byte marks the end of the table. A full table has no such mark, so a reader must also
// stop at SHORTCUT_TABLE_ENTRIES.
static VOID EndTable(ShortcutBuild *Build)
{
    if (Build->Filled < SHORTCUT_TABLE_ENTRIES)
        Build->Table[Build->Filled * SHORTCUT_ENTRY_BYTES] = 0;
}

// Returns the first entry with this key, or NULL. The pointer leads into Build->Table, with the
// key at byte 0 and the action at byte 1.
static PUCHAR FindEntry(ShortcutBuild *Build, UCHAR Key)
{
    for (ULONG i = 0; i < Build->Filled; i++) {
        if (Build->Table[i * SHORTCUT_ENTRY_BYTES] == Key)
            return &Build->Table[i * SHORTCUT_ENTRY_BYTES];
    }
    return NULL;
}

/* Reads the ShortCuts keys of the device into a table of its own. */
static VOID BuildShortcuts(PadContext *Context, ShortcutBuild *Build)
{
    RtlZeroMemory(Build, sizeof(*Build));
    for (UCHAR trigger = 1; trigger <= TRIGGER_COUNT; trigger++) {
        char below[32];
        const char *prefix = PAD_SHORTCUTS_SUBKEY "\\";
        ULONG n = 0;
        for (const char *p = prefix; *p; p++)
            below[n++] = *p;
        for (const char *p = TriggerNames[trigger - 1]; *p; p++)
            below[n++] = *p;
        below[n] = 0;
        WCHAR path[PATH_CHARS];
        if (!DeviceKeyPath(Context, below, path))
            return;
        /* The plain tap's variant 0 is never read: a plain tap always clicks. */
        for (UCHAR variant = trigger == TRIGGER_TAP1 ? 1 : 0; variant < 8; variant++) {
            // Leaves only the variant loop; for the remaining triggers this test then ends the
            // loop at once.
            if (Build->Filled >= SHORTCUT_TABLE_ENTRIES)
                break;
            PUCHAR entry = &Build->Table[Build->Filled * SHORTCUT_ENTRY_BYTES];
            // Clears what a refused value may have left in this same place, and pads a value
            // shorter than the entry.
            RtlZeroMemory(entry + 1, SHORTCUT_ENTRY_BYTES - 1);
            // The value names are the single digits "0" to "7", one for each variant.
            WCHAR valueName[2] = {(WCHAR)(L'0' + variant), 0};
            /* At most what the entry holds after its key byte. */
            if (QueryBinaryValue(RTL_REGISTRY_USER, path, valueName, entry + 1,
                                 SHORTCUT_ENTRY_BYTES - 1) != REG_NUMBER_OK)
                continue;
            // A stored action of 0 is turned into SHORTCUT_NONE, so the entry still records that
            // the user chose no action. That differs from having no entry at all.
            if (entry[1] == 0)
                entry[1] = SHORTCUT_NONE;
            // The low four bits hold the trigger and the higher ones the variant: trigger 3 with
            // variant 2 gives 35. The key is written only after a successful read, so a failed one
            // does not use up an entry.
            entry[0] = (UCHAR)(variant * 16 + trigger);
            Build->Filled++;
        }
    }
    EndTable(Build);

    Build->CornerTapButton = 2;
    // The bare trigger number is the key of its variant 0, so only the corner tap's plain form
    // decides here.
    PUCHAR corner = FindEntry(Build, TRIGGER_TAP2);
    if (corner != NULL && corner[1] == SHORTCUT_NONE)
        Build->CornerTapButton = 0;

    Build->HotZoneMask = 0;
    if (Context->Model != PAD_MODEL_ROVERHERON)
        return;
    for (UCHAR zone = 0; zone < 4; zone++) {
        UCHAR key = (UCHAR)(HOT_ZONE_FIRST_TRIGGER + zone);
        // An entry from the user's key, even one with SHORTCUT_NONE, keeps the built-in action
        // from being added.
        if (FindEntry(Build, key) != NULL) {
            Build->HotZoneMask |= (UCHAR)(1 << zone);
        } else if (Build->Filled < SHORTCUT_TABLE_ENTRIES) {
            /* The built-in actions of a RoverHeron's hot zones. */
            PUCHAR entry = &Build->Table[Build->Filled * SHORTCUT_ENTRY_BYTES];
            RtlZeroMemory(entry, SHORTCUT_ENTRY_BYTES);
            entry[0] = key;
            // Zones 0 to 3 get actions 24 to 27, so zone 2 has action 26 and mask bit 4.
            entry[1] = (UCHAR)(24 + zone);
            Build->Filled++;
            Build->HotZoneMask |= (UCHAR)(1 << zone);
        }
    }
    // The entries just added overwrote the earlier end mark, so it has to be set again behind
    // them.
    EndTable(Build);
    for (UCHAR zone = 0; zone < 4; zone++) {
        PUCHAR entry = FindEntry(Build, (UCHAR)(HOT_ZONE_FIRST_TRIGGER + zone));
        // A zone the user switched off loses its bit but keeps its entry. With only zone 1 off, a
        // mask of 0x0F becomes 0x0D.
        if (entry != NULL && entry[1] == SHORTCUT_NONE)
            Build->HotZoneMask &= (UCHAR) ~(1 << zone);
    }
}

// Waits until PacketGate reads 0, for at most 1000 stalls of 10 microseconds, about 10
// milliseconds. The compare-exchange of 0 with 0 is an atomic read that changes nothing.
VOID WaitForPackets(PadContext *Context)
{
    /* A packet on another processor finishes in microseconds; bounded, as a
     * packet may itself be waiting for TableLock. */
    for (ULONG i = 0; i < 1000 && InterlockedCompareExchange(&Context->PacketGate, 0, 0) != 0; i++)
        KeStallExecutionProcessor(10);
}

// Switches the device to a new record, and to a new shortcut table if one is given. Each has two
// copies: the unused one is filled, then the pointer is exchanged, so a reader picks up a complete
// copy. Record should be the caller's own copy, as in the callers here.
VOID PublishSettings(PadContext *Context, const DeviceSettings *Record, const AccelTable *Accel,
                     const UCHAR *Shortcuts)
{
    if (Context->SettingsPair == NULL)
        return;
    /* The spare copy may still be read by a packet on another processor. */
    WaitForPackets(Context);
    DeviceSettings *spare = Context->Settings == &Context->SettingsPair[0]
                                ? &Context->SettingsPair[1]
                                : &Context->SettingsPair[0];
    RtlCopyMemory(spare, Record, sizeof(*spare));
    spare->AccelerationRef = 0;
    // The exchange is also a memory barrier: the copied contents become visible before the pointer
    // that leads to them.
    InterlockedExchangePointer(reinterpret_cast<PVOID volatile *>(&Context->Settings), spare);
    Context->Acceleration = Accel;
    if (Shortcuts != NULL && Context->ShortcutsPair != NULL) {
        // The two shortcut tables lie one after the other in a single block, so the second starts
        // SHORTCUT_TABLE_BYTES in.
        UCHAR *spareTable = Context->Shortcuts == Context->ShortcutsPair
                                ? Context->ShortcutsPair + SHORTCUT_TABLE_BYTES
                                : Context->ShortcutsPair;
        RtlCopyMemory(spareTable, Shortcuts, SHORTCUT_TABLE_BYTES);
        InterlockedExchangePointer(reinterpret_cast<PVOID volatile *>(&Context->Shortcuts),
                                   spareTable);
    }
}

VOID LoadShortcutTable(PadContext *Context)
{
    if (Context->Slot >= MAX_DEVICE_SLOTS || Context->Kind == DEVICE_KIND_NONE ||
        Context->Shortcuts == NULL)
        return;
    // FALSE leaves the per-user values alone; the shortcut table, the hot zone mask and the
    // record's CornerTapButton are still renewed.
    ReloadDevice(Context, FALSE);
}

/*
 * One reload from the calling user: the new record and table are built from
 * the registry outside any lock, then published whole under TableLock, so
 * packets never see a half-written record and a removal never sees a write
 * into a record it freed (it waits for Users).
 */
VOID ReloadDevice(PadContext *Context, BOOLEAN Settings)
{
    ControlExtension *control = ControlOf(Context);
    // Counted before anything else is looked at, and given back on the single way out, so removal
    // waits for the whole reload.
    InterlockedIncrement(&Context->Users);
    KIRQL irql;
    KeAcquireSpinLock(&control->TableLock, &irql);
    /* A suspended device's entry has kind 0: nothing is read for it. */
    BOOLEAN present = IsDevicePresent(Context, &control->Table);
    KeReleaseSpinLock(&control->TableLock, irql);
    if (present && InterlockedCompareExchange(&Context->Closing, 0, 0) == 0 &&
        Context->Settings != NULL) {
        DeviceSettings record;
        // Record and table pointer are copied under one hold of the lock, so they belong to the
        // same publication. The lock is then dropped because registry calls need PASSIVE_LEVEL,
        // which a held spin lock rules out.
        KeAcquireSpinLock(&control->TableLock, &irql);
        RtlCopyMemory(&record, Context->Settings, sizeof(record));
        const AccelTable *accel = Context->Acceleration;
        KeReleaseSpinLock(&control->TableLock, irql);

        if (Settings)
            LoadUserValues(Context->Kind, Context->Slot, &record, Context, &accel);
        // Nonpaged memory is needed because the finished table is copied out while the spin lock
        // is held, where a page fault is not allowed. If the allocation fails, the record is still
        // published and the old shortcut table and hot zone mask stay in use.
        ShortcutBuild *build = static_cast<ShortcutBuild *>(
            ExAllocatePoolWithTag(NonPagedPool, sizeof(ShortcutBuild), PAD_POOL_TAG));
        if (build != NULL) {
            BuildShortcuts(Context, build);
            record.CornerTapButton = build->CornerTapButton;
        }

        KeAcquireSpinLock(&control->TableLock, &irql);
        // Removal may have begun during the registry reads, so Closing is tested again under the
        // lock, and the new data is dropped if it is set.
        if (InterlockedCompareExchange(&Context->Closing, 0, 0) == 0) {
            PublishSettings(Context, &record, accel, build ? build->Table : NULL);
            if (build != NULL)
                Context->HotZoneMask = build->HotZoneMask;
        }
        KeReleaseSpinLock(&control->TableLock, irql);
        if (build != NULL)
            ExFreePool(build);
    }
    InterlockedDecrement(&Context->Users);
}

// Reloads the slots one by one for the calling user, with the lock released during each reload.
VOID ReloadAllDevices(DeviceTable *Table)
{
    for (UCHAR slot = 0; slot < MAX_DEVICE_SLOTS; slot++) {
        ControlExtension *control = TheControlExtension();
        KIRQL irql;
        KeAcquireSpinLock(&control->TableLock, &irql);
        PadContext *context = ContextOfSlot(slot, Table);
        // Lookup and count happen under one hold of the lock, so the context cannot be removed
        // between them. ReloadDevice takes its own count, but only after this gap, so it cannot
        // replace this one.
        if (context != NULL)
            InterlockedIncrement(&context->Users);
        KeReleaseSpinLock(&control->TableLock, irql);
        if (context == NULL)
            continue;
        /* Both loaders do nothing for a suspended device, whose kind is 0. */
        ReloadDevice(context, TRUE);
        InterlockedDecrement(&context->Users);
    }
}
