/*
 * Shortcut triggers and actions: which button, tap or hot zone is down,
 * the remaps of the button actions, the few actions the driver performs
 * itself, and every other action forwarded to the agent. While a fired
 * shortcut's trigger stays down the device's packets are swallowed, so its
 * own click never reaches the system.
 */
#include "padfilter.h"

#define TRIGGERS 10
#define KEY_TRIGGER(key) ((key) & 0xF)
#define LATCH_DOWN_NO_REMAP 0xFF

/* The ten trigger sources, 0 or 1 each, in trigger order. */
static VOID TriggerSources(PadContext *Context, DeviceSettings *Settings, UCHAR Sources[TRIGGERS])
{
    BOOLEAN second = Settings->DefaultButton2 == 2;
    Sources[0] = Context->PhysButton[0];
    Sources[1] = second ? Context->PhysButton[1] : Context->PhysButton[2];
    Sources[2] = second ? Context->PhysButton[2] : Context->PhysButton[1];
    Sources[3] = Context->PhysButton[3];
    Sources[4] = Context->TapButton ? 1 : 0;
    Sources[5] = Context->CornerButton ? 1 : 0;
    for (ULONG i = 0; i < 4; i++)
        Sources[6 + i] = Context->ZoneTrigger[i] ? 1 : 0;
}

UCHAR CurrentTrigger(PadContext *Context, DeviceSettings *Settings)
{
    UCHAR sources[TRIGGERS];
    TriggerSources(Context, Settings, sources);
    ULONG down = 0;
    UCHAR trigger = 0;
    for (UCHAR t = 0; t < TRIGGERS; t++) {
        if (sources[t]) {
            down++;
            trigger = (UCHAR)(t + 1);
        }
    }
    if (down > 1)
        return TRIGGER_CHORD;
    return trigger;
}

/* The driver has no source for a modifier: its variant is always 0. */
static UCHAR ModifierVariant(void)
{
    return 0;
}

static PUCHAR FindShortcut(UCHAR Key, PUCHAR Table)
{
    if (KEY_TRIGGER(Key) == 0)
        return NULL;
    for (ULONG i = 0; i < SHORTCUT_TABLE_ENTRIES; i++) {
        PUCHAR entry = Table + i * SHORTCUT_ENTRY_BYTES;
        if (entry[0] == 0)
            break;
        if (entry[0] == Key)
            return entry;
    }
    return NULL;
}

static BOOLEAN IsRemap(CHAR Action)
{
    return Action == SHORTCUT_LEFT || Action == SHORTCUT_RIGHT || Action == SHORTCUT_MIDDLE ||
           Action == SHORTCUT_NONE;
}

/* The bit of the button a trigger is on its own, if it is one. */
static UCHAR OwnBit(UCHAR Trigger)
{
    switch (Trigger) {
    case TRIGGER_BTN1:
    case TRIGGER_TAP1:
        return 0x20;
    case TRIGGER_BTN2:
    case TRIGGER_TAP2:
        return 0x10;
    case TRIGGER_BTN3:
        return 0x08;
    case TRIGGER_BTN4:
        return 0x04;
    default:
        return 0;
    }
}

/* A remap applies from the packet its trigger goes down to the packet it
 * comes up; a trigger down without one cannot pick one up meanwhile. */
static ULONG ButtonShortcuts(PadContext *Context, const UCHAR Sources[TRIGGERS], PUCHAR Table, UCHAR Key)
{
    ULONG applied = 0;
    for (ULONG i = 0; i < SHORTCUT_TABLE_ENTRIES; i++) {
        PUCHAR entry = Table + i * SHORTCUT_ENTRY_BYTES;
        UCHAR key = entry[0];
        if (key == 0)
            break;
        CHAR action = (CHAR)entry[1];
        UCHAR t = KEY_TRIGGER(key);
        if (!IsRemap(action) || t < 1 || t > TRIGGERS)
            continue;
        UCHAR &latch = Context->TriggerLatch[t - 1];
        BOOLEAN match = FALSE;
        if (Sources[t - 1]) {
            if (latch != 0) {
                match = latch == key;
            } else if ((key >> 4) == (Key >> 4)) {
                latch = key;
                match = TRUE;
            }
        } else {
            latch = 0;
        }
        if (!match)
            continue;
        Context->Buttons &= (UCHAR)~OwnBit(t);
        if (action == SHORTCUT_LEFT)
            Context->Buttons |= 0x20;
        else if (action == SHORTCUT_RIGHT)
            Context->Buttons |= 0x10;
        else if (action == SHORTCUT_MIDDLE)
            Context->Buttons |= 0x08;
        applied = 1;
    }
    for (UCHAR t = 0; t < TRIGGERS; t++) {
        UCHAR &latch = Context->TriggerLatch[t];
        if (latch == 0 || latch == LATCH_DOWN_NO_REMAP)
            latch = Sources[t] ? LATCH_DOWN_NO_REMAP : 0;
    }
    return applied;
}

static BOOLEAN CarriesOrigin(CHAR Action)
{
    return (Action >= 25 && Action <= 28) || Action == 43 || (Action >= 58 && Action <= 61);
}

ULONG RunShortcuts(PadContext *Context, DeviceSettings *Settings)
{
    PUCHAR table = Context->Shortcuts;
    if (table == NULL || Settings->ShortCuts == 0)
        return 0;
    UCHAR sources[TRIGGERS];
    TriggerSources(Context, Settings, sources);
    UCHAR trigger = CurrentTrigger(Context, Settings);
    UCHAR key = (UCHAR)(trigger + ModifierVariant());

    AgentLink *agent = Context->Agent;
    if (InterlockedCompareExchange((LONG volatile *)&agent->ShortcutLatch, 0, 0) != 0) {
        if (Context->DoubleClickStep != 0)
            return 0; /* the double click must get through */
        if (key != 0)
            return 1;
        InterlockedExchange((LONG volatile *)&agent->ShortcutLatch, 0);
        return 0;
    }
    if (ButtonShortcuts(Context, sources, table, key))
        return 0;
    if (Context->ChordLatch != 0) {
        if (key != 0)
            return 0;
        Context->ChordLatch = 0;
    }
    if (key == TRIGGER_CHORD) {
        Context->ChordLatch = 1;
        return 0;
    }
    PUCHAR entry = FindShortcut(key, table);
    if (entry == NULL)
        return 0;

    InterlockedExchange((LONG volatile *)&agent->ShortcutLatch, 1);
    CHAR action = (CHAR)entry[1];
    switch (action) {
    case SHORTCUT_LEFT:
    case SHORTCUT_RIGHT:
    case SHORTCUT_MIDDLE:
    case SHORTCUT_NONE:
        InterlockedExchange((LONG volatile *)&agent->ShortcutLatch, 0);
        break;
    case SHORTCUT_DRAG_LOCK:
        if (Context->DragLockToggle == 0) {
            Context->Buttons = 0x20;
            Context->DragLockToggle = 1;
        } else {
            Context->Buttons = 0;
            Context->DragLockToggle = 0;
            Context->PreviousButtons = 0x20; /* so this packet reports the left button up */
        }
        break;
    case SHORTCUT_DOUBLE_CLICK:
        if (Context->DoubleClickStep == 0)
            Context->DoubleClickStep = 1;
        break;
    case SHORTCUT_LOCK_X:
        Context->AxisLock = Context->AxisLock == AXISLOCK_X_ONLY ? AXISLOCK_NONE : AXISLOCK_X_ONLY;
        break;
    case SHORTCUT_LOCK_Y:
        Context->AxisLock = Context->AxisLock == AXISLOCK_Y_ONLY ? AXISLOCK_NONE : AXISLOCK_Y_ONLY;
        break;
    case SHORTCUT_PRECISION:
        Context->Precision = Context->Precision == 0 ? 1 : 0;
        break;
    case SHORTCUT_GESTURE:
        if (Context->GestureState == 1)
            Context->GestureState = 2;
        break;
    default: {
        /* Signed: a byte of 0x80 or more goes as a negative action. */
        ULONG origin = CarriesOrigin(action) ? ((ULONG)Context->Slot << 24 | (ULONG)Context->Kind << 16 |
                                                (ULONG)Context->Model << 8 | entry[0])
                                             : 0;
        SendAgentEvent(Context, PADMSG_ACTION, (ULONG)(LONG)action, origin);
        break;
    }
    }
    if (action == SHORTCUT_DRAG_LOCK)
        return 0; /* reported with its new button state */
    return InterlockedCompareExchange((LONG volatile *)&agent->ShortcutLatch, 0, 0) != 0 ? 1 : 0;
}
