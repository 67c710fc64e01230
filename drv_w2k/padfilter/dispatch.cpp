/*
 * The control device's request protocol: every device-control request, by
 * code, with the lengths it needs. A request that fails returns 0 bytes.
 */
#include "padfilter.h"

// Answers the control device's buffered requests. DispatchControlIoctl unpacks the Irp into this
// record and picks a handler by control code; the handler checks lengths and writes any answer
// over the input in the shared buffer. Handlers that use the device table or the agent's state do
// so under TableLock. Waits are parked with HoldRequest and finished later, for instance by a
// cancel or a close. Where both locks are needed, TableLock comes before the cancel spin lock, and
// a request taken out of its hold is completed only after the locks are released.
struct Request {
    PIRP Irp;
    PUCHAR Buffer; /* the one system buffer of a buffered request */
    ULONG In;
    ULONG Out;
    PFILE_OBJECT File;
};

// Copies instead of casting, so Offset need not be aligned. There is no length check: the handler
// must make sure that Offset + 2 bytes are there.
static USHORT WordAt(const Request &r, ULONG Offset)
{
    USHORT v;
    RtlCopyMemory(&v, r.Buffer + Offset, sizeof(v));
    return v;
}

// The slot is the low byte of the first word, so 0x0105 means slot 5. A number beyond the table is
// not refused here; ContextOfSlot turns it into NULL.
static UCHAR SlotOf(const Request &r)
{
    return (UCHAR)(WordAt(r, 0) & 0xFF);
}

// A handler that succeeds without setting Information reports the 0 bytes the dispatcher put there
// beforehand.
static NTSTATUS Reply(const Request &r, ULONG Bytes)
{
    r.Irp->IoStatus.Information = Bytes;
    return STATUS_SUCCESS;
}

static NTSTATUS GetVersion(const Request &r)
{
    if (r.Out < sizeof(InterfaceVersion))
        return STATUS_BUFFER_TOO_SMALL;
    r.Buffer[0] = INTERFACE_VERSION_MAJOR;
    r.Buffer[1] = INTERFACE_VERSION_MINOR;
    return Reply(r, sizeof(InterfaceVersion));
}

// The block is filled on the stack under one hold of TableLock, so slots, arrival count and active
// slot belong to the same moment. A suspended device still shows Present 1, because DeviceSuspend
// keeps its context, but its Kind is DEVICE_KIND_NONE.
static NTSTATUS GetDeviceInfo(ControlExtension *Control, const Request &r)
{
    if (r.Out < sizeof(DeviceInfoBlock))
        return STATUS_BUFFER_TOO_SMALL;
    DeviceInfoBlock block;
    KIRQL irql;
    KeAcquireSpinLock(&Control->TableLock, &irql);
    for (ULONG slot = 0; slot < MAX_DEVICE_SLOTS; slot++) {
        const DeviceSlot &entry = Control->Table.Entries[slot];
        /* No address of the driver's memory leaves it: only "present". */
        block.Entries[slot].Present = entry.Context != NULL ? 1 : 0;
        block.Entries[slot].Kind = entry.Kind;
        block.Entries[slot].Slot = entry.Slot;
        block.Entries[slot].Status = entry.Status;
        block.Entries[slot].Model = entry.Model;
    }
    block.Arrivals = Control->Table.Arrivals;
    block.ActiveSlot = Control->Table.ActiveSlot;
    KeReleaseSpinLock(&Control->TableLock, irql);
    RtlCopyMemory(r.Buffer, &block, sizeof(block));
    return Reply(r, sizeof(block));
}

static NTSTATUS GetFirmware(ControlExtension *Control, const Request &r)
{
    if (r.Out < sizeof(SlotCommand))
        return STATUS_BUFFER_TOO_SMALL;
    KIRQL irql;
    KeAcquireSpinLock(&Control->TableLock, &irql);
    PadContext *context = ContextOfSlot(SlotOf(r), &Control->Table);
    // Copied under the lock. After the release the pointer is only compared with NULL and not
    // followed, since a removal may detach the context at any time.
    USHORT firmware = context ? context->Firmware : 0;
    KeReleaseSpinLock(&Control->TableLock, irql);
    if (context == NULL)
        return STATUS_INVALID_PARAMETER;
    // Replaces the second word; the slot word goes back as the caller sent it.
    RtlCopyMemory(r.Buffer + 2, &firmware, sizeof(firmware));
    return Reply(r, sizeof(SlotCommand));
}

static NTSTATUS GetSettings(ControlExtension *Control, const Request &r)
{
    if (r.In < sizeof(USHORT) || r.Out < sizeof(DeviceSettings))
        return STATUS_BUFFER_TOO_SMALL;
    KIRQL irql;
    KeAcquireSpinLock(&Control->TableLock, &irql);
    PadContext *context = ContextOfSlot(SlotOf(r), &Control->Table);
    // Settings can be NULL while the slot still has a context: ReleaseBuffers detaches the record
    // first when a suspended device comes back.
    if (context == NULL || context->Settings == NULL) {
        KeReleaseSpinLock(&Control->TableLock, irql);
        return STATUS_INVALID_PARAMETER;
    }
    DeviceSettings record;
    RtlCopyMemory(&record, context->Settings, sizeof(record));
    KeReleaseSpinLock(&Control->TableLock, irql);
    // Callers see 0 in place of the driver's own reference.
    record.AccelerationRef = 0;
    RtlCopyMemory(r.Buffer, &record, sizeof(record));
    return Reply(r, sizeof(record));
}

static NTSTATUS SetSettings(ControlExtension *Control, const Request &r)
{
    if (r.In < sizeof(SettingsWriteRequest))
        return STATUS_BUFFER_TOO_SMALL;
    DeviceSettings record;
    RtlCopyMemory(&record, r.Buffer + offsetof(SettingsWriteRequest, Settings), sizeof(record));
    /* A type with no table would leave the record saying what is not in
     * force: refuse it before anything is replaced. */
    if (record.Acceleration > 6)
        return STATUS_INVALID_PARAMETER;
    // A value sent by the caller is dropped; the table passed on below is chosen by Acceleration
    // alone, from 0 to 6.
    record.AccelerationRef = 0;
    KIRQL irql;
    KeAcquireSpinLock(&Control->TableLock, &irql);
    PadContext *context = ContextOfSlot(SlotOf(r), &Control->Table);
    if (context == NULL || context->Settings == NULL) {
        KeReleaseSpinLock(&Control->TableLock, irql);
        return STATUS_INVALID_PARAMETER;
    }
    // Done under TableLock because ReleaseBuffers detaches the record under the same lock, so it
    // cannot go away halfway through the change.
    PublishSettings(context, &record, AccelerationTableOf(record.Acceleration), NULL);
    KeReleaseSpinLock(&Control->TableLock, irql);
    return STATUS_SUCCESS;
}

static NTSTATUS Reload(ControlExtension *Control, const Request &r)
{
    if (r.In < sizeof(SlotCommand))
        return STATUS_BUFFER_TOO_SMALL;
    USHORT command = WordAt(r, 2);
    if (command != RELOAD_SHORTCUTS && command != RELOAD_SETTINGS)
        return STATUS_INVALID_PARAMETER;
    KIRQL irql;
    KeAcquireSpinLock(&Control->TableLock, &irql);
    PadContext *context = ContextOfSlot(SlotOf(r), &Control->Table);
    // A suspended device has a context but is not present, so a reload is refused where
    // GetFirmware would still answer.
    BOOLEAN present = IsDevicePresent(context, &Control->Table);
    if (present)
        InterlockedIncrement(&context->Users); /* a removal waits for us */
    // The reload must not run under a spin lock, because registry reads need PASSIVE_LEVEL. Users
    // was raised before this release, so WaitForQuiet does not find the context quiet until the
    // decrement below.
    KeReleaseSpinLock(&Control->TableLock, irql);
    if (!present)
        return STATUS_INVALID_PARAMETER;
    /* In the caller's thread, so from the caller's own user. */
    ReloadDevice(context, command == RELOAD_SETTINGS);
    InterlockedDecrement(&context->Users);
    return STATUS_SUCCESS;
}

static NTSTATUS SetAcceleration(ControlExtension *Control, const Request &r)
{
    if (r.In < sizeof(SlotCommand))
        return STATUS_BUFFER_TOO_SMALL;
    KIRQL irql;
    KeAcquireSpinLock(&Control->TableLock, &irql);
    // The second word selects the table. The call works on the whole device table, so the lock
    // spans it, and a result of 0 becomes STATUS_INVALID_PARAMETER.
    ULONG ok = SelectAccelerationTable(SlotOf(r), WordAt(r, 2), &Control->Table);
    KeReleaseSpinLock(&Control->TableLock, irql);
    return ok ? STATUS_SUCCESS : STATUS_INVALID_PARAMETER;
}

static NTSTATUS TapFeedback(ControlExtension *Control, const Request &r)
{
    if (r.In < sizeof(TapFeedbackRequest))
        return STATUS_BUFFER_TOO_SMALL;
    TapFeedbackRequest request;
    RtlCopyMemory(&request, r.Buffer, sizeof(request));
    KIRQL tableIrql, cancelIrql;
    KeAcquireSpinLock(&Control->TableLock, &tableIrql);
    // Window 0 cancels whatever the mode is, so an unknown mode is refused only with a nonzero
    // window. A refused request leaves copy and owner as they were, because both are written only
    // after mode and output length have passed.
    if (request.Mode != TAPFB_CANCEL && request.Window != 0) {
        NTSTATUS status;
        if (request.Mode != TAPFB_TAP_TIME && request.Mode != TAPFB_TOUCH) {
            status = STATUS_INVALID_PARAMETER;
        } else if (r.Out < sizeof(TapFeedbackReply)) {
            status = STATUS_BUFFER_TOO_SMALL;
        } else {
            Control->TapFeedbackCopy = request;
            Control->TapFeedbackOwner = r.File;
            // There is room for one held request. With one in place, the new request finishes at
            // once with 0 bytes after updating the copy.
            if (Control->HeldTapFeedback != NULL) {
                status = STATUS_SUCCESS; /* the held one answers with the new copy */
            } else {
                IoAcquireCancelSpinLock(&cancelIrql);
                status = HoldRequest(r.Irp, &Control->HeldTapFeedback, HELD_TAP_FEEDBACK, NULL);
                IoReleaseCancelSpinLock(cancelIrql);
            }
        }
        KeReleaseSpinLock(&Control->TableLock, tableIrql);
        return status;
    }
    /* Mode 0 or window 0 cancels; its 12 bytes are kept all the same. */
    Control->TapFeedbackCopy = request;
    Control->TapFeedbackOwner = r.File;
    IoAcquireCancelSpinLock(&cancelIrql);
    // Taken under the cancel lock, so that this and a cancellation of the same request cannot both
    // get it. NULL leaves nothing to complete.
    PIRP held = TakeHeldRequest(&Control->HeldTapFeedback);
    IoReleaseCancelSpinLock(cancelIrql);
    KeReleaseSpinLock(&Control->TableLock, tableIrql);
    if (held != NULL)
        CompleteRequest(held, STATUS_SUCCESS, 0);
    return STATUS_SUCCESS;
}

static NTSTATUS RegionStatus(ControlExtension *Control, const Request &r)
{
    if (r.In < sizeof(SlotCommand))
        return STATUS_BUFFER_TOO_SMALL;
    // The slot word is not looked at, since the region state kept here belongs to the agent and
    // not to one device.
    USHORT code = WordAt(r, 2);
    KIRQL irql;
    KeAcquireSpinLock(&Control->TableLock, &irql);
    // A kept code is stored. The tick and tone codes only make a sound and leave the state alone.
    // Any other code clears the state and gives up ownership.
    if (IsKeptRegionCode(code)) {
        Control->Agent.RegionState = code;
    } else if (code == REGION_TICK) {
        RegionClick();
    } else if (code == REGION_ENTER_TONE || code == REGION_LEAVE_TONE) {
        RegionTone(code);
    } else {
        Control->Agent.RegionState = 0;
        Control->Agent.OwnerSlot = OWNER_NONE;
    }
    KeReleaseSpinLock(&Control->TableLock, irql);
    return STATUS_SUCCESS;
}

/* The arrival the agent was not waiting for, told at its next wait. */
static BOOLEAN DeliverOwedArrival(ControlExtension *Control, const Request &r)
{
    // Holds one bit per slot. The caller must hold TableLock and have checked that the output has
    // room for an AgentEvent.
    if (Control->ArrivalOwed == 0)
        return FALSE;
    UCHAR slot = 0;
    // Ends because at least one bit is set. With 0x0022 it stops at slot 1 and 0x0020 remains, so
    // slot 5 is told at a later wait.
    while (!(Control->ArrivalOwed & (1u << slot)))
        slot++;
    Control->ArrivalOwed &= (USHORT) ~(1u << slot);
    AgentEvent *event = reinterpret_cast<AgentEvent *>(r.Buffer);
    event->Code = PADMSG_DEVICEARRIVAL;
    event->WParam = slot;
    event->LParam = 0;
    r.Irp->IoStatus.Information = sizeof(AgentEvent);
    return TRUE;
}

static NTSTATUS WaitEvent(ControlExtension *Control, const Request &r)
{
    /* The op word must be there before it is read. */
    if (r.In < sizeof(SlotCommand))
        return STATUS_BUFFER_TOO_SMALL;
    USHORT op = WordAt(r, 2);
    KIRQL irql;
    if (op == WAIT_CANCEL) {
        KeAcquireSpinLock(&Control->TableLock, &irql);
        PIRP held = TakeHeldRequest(&Control->HeldEvent);
        // The next WAIT_ARM therefore counts as a new agent and reloads the devices again.
        Control->Agent.Connected = 0;
        KeReleaseSpinLock(&Control->TableLock, irql);
        if (held != NULL)
            CompleteRequest(held, STATUS_SUCCESS, 0);
        return STATUS_SUCCESS;
    }
    if (op != WAIT_ARM)
        return STATUS_INVALID_PARAMETER;
    if (r.Out < sizeof(AgentEvent))
        return STATUS_BUFFER_TOO_SMALL;
    KeAcquireSpinLock(&Control->TableLock, &irql);
    if (Control->Agent.Connected == 0) {
        /* A new agent: every device takes its user's settings, read in its thread. */
        KeReleaseSpinLock(&Control->TableLock, irql);
        // TableLock is let go around the reload, which reads the registry and so needs
        // PASSIVE_LEVEL. The agent's state is reset only after the lock is taken again.
        ReloadAllDevices(&Control->Table);
        KeAcquireSpinLock(&Control->TableLock, &irql);
        Control->Agent.OwnerSlot = OWNER_NONE;
        // From now on DeviceArrival announces devices through NotifyArrival. A cancel clears
        // Connected but leaves this set.
        Control->AgentSeen = 1;
        Control->Agent.Connected = 1;
        Control->Agent.RegionState = 0;
        Control->Agent.SendFailures = 0;
        Control->Agent.PacketCounter = 0;
    }
    NTSTATUS status = STATUS_SUCCESS;
    // With a wait already held, this request succeeds at once with 0 bytes. Otherwise an owed
    // arrival answers it immediately, and only when none is owed is it held.
    if (Control->HeldEvent == NULL) {
        if (!DeliverOwedArrival(Control, r))
            status = HoldRequest(r.Irp, &Control->HeldEvent, HELD_EVENT, NULL);
    }
    KeReleaseSpinLock(&Control->TableLock, irql);
    return status;
}

static NTSTATUS WaitRelease(ControlExtension *Control, const Request &r)
{
    // Both operations need a full ReleaseNotice as input, even the cancel, which uses no more than
    // the second word.
    if (r.In < sizeof(ReleaseNotice))
        return STATUS_BUFFER_TOO_SMALL;
    USHORT op = WordAt(r, 2);
    KIRQL irql;
    if (op == WAIT_CANCEL) {
        KeAcquireSpinLock(&Control->TableLock, &irql);
        PIRP held = TakeHeldRequest(&Control->HeldRelease);
        KeReleaseSpinLock(&Control->TableLock, irql);
        if (held != NULL)
            CompleteRequest(held, STATUS_SUCCESS, 0);
        return STATUS_SUCCESS;
    }
    if (op != WAIT_ARM)
        return STATUS_INVALID_PARAMETER;
    if (r.Out < sizeof(ReleaseNotice))
        return STATUS_BUFFER_TOO_SMALL;
    KeAcquireSpinLock(&Control->TableLock, &irql);
    NTSTATUS status = STATUS_SUCCESS;
    // A second wait succeeds at once with 0 bytes while the earlier one stays held. DeviceArrival
    // points each new context at this same field, so devices share the one held request.
    if (Control->HeldRelease == NULL)
        status = HoldRequest(r.Irp, &Control->HeldRelease, HELD_RELEASE, NULL);
    KeReleaseSpinLock(&Control->TableLock, irql);
    return status;
}

static NTSTATUS Capture(ControlExtension *Control, const Request &r)
{
    if (r.In < sizeof(SlotCommand))
        return STATUS_BUFFER_TOO_SMALL;
    USHORT command = WordAt(r, 2);
    KIRQL tableIrql, cancelIrql;
    KeAcquireSpinLock(&Control->TableLock, &tableIrql);
    PadContext *context = ContextOfSlot(SlotOf(r), &Control->Table);
    NTSTATUS status = STATUS_SUCCESS;
    PIRP closedRead = NULL;
    if (context == NULL) {
        status = STATUS_ACCESS_DENIED;
    } else {
        CaptureRecord *capture = &context->Capture;
        BOOLEAN open = (capture->Flags & CAPTURE_FLAG_OPEN) != 0;
        // Until the feed is open, every command but the open is refused, even numbers the switch
        // would ignore. An open feed refuses another open, which would otherwise reset the flags
        // and indexes of the running session.
        if (command != CAPTURE_OPEN && !open) {
            status = STATUS_ACCESS_DENIED;
        } else {
            switch (command) {
            case CAPTURE_OPEN:
                if (open) {
                    status = STATUS_ACCESS_DENIED;
                } else {
                    CaptureOpen(capture);
                    // CaptureOpen does not set the owner, so it is recorded here; CaptureClose
                    // clears it.
                    capture->Owner = r.File;
                }
                break;
            case CAPTURE_CLOSE:
                CaptureClose(capture);
                IoAcquireCancelSpinLock(&cancelIrql);
                // Without this the read would stay held with no samples coming. It is completed
                // with 0 bytes below, once TableLock is released.
                closedRead = TakeHeldRequest(&capture->HeldRead);
                IoReleaseCancelSpinLock(cancelIrql);
                break;
            case CAPTURE_START:
                CaptureStart(capture);
                break;
            case CAPTURE_STOP:
                CaptureStop(capture);
                break;
            case CAPTURE_CURSOR_ON:
                CaptureCursorOn(capture);
                break;
            case CAPTURE_CURSOR_OFF:
                CaptureCursorOff(capture);
                break;
            case CAPTURE_READ:
                if (r.Out < sizeof(ULONG)) {
                    status = STATUS_BUFFER_TOO_SMALL;
                } else if (capture->HeldRead == NULL) {
                    // CompleteCaptureRead uses MaxSamples and Delivered under the cancel lock, so
                    // both are set under it before the request is held. A read that finds another
                    // one held succeeds with 0 bytes.
                    IoAcquireCancelSpinLock(&cancelIrql);
                    capture->Delivered = 0;
                    // Rounds down, so the later copy cannot run past the output buffer. If a
                    // sample took 8 bytes, a buffer of 100 would allow 12.
                    capture->MaxSamples = r.Out / sizeof(FeedSample);
                    status = HoldRequest(r.Irp, &capture->HeldRead, HELD_CAPTURE_READ, context);
                    IoReleaseCancelSpinLock(cancelIrql);
                }
                break;
            default:
                break; /* command 0 or above 7: nothing to do */
            }
        }
    }
    KeReleaseSpinLock(&Control->TableLock, tableIrql);
    if (closedRead != NULL)
        CompleteRequest(closedRead, STATUS_SUCCESS, 0);
    return status;
}

static NTSTATUS Gesture(ControlExtension *Control, const Request &r)
{
    if (r.In < sizeof(GestureRequest) || r.Out < sizeof(GestureReply))
        return STATUS_BUFFER_TOO_SMALL;
    GestureRequest request;
    // Copied out first, because the reply is written over the same buffer.
    RtlCopyMemory(&request, r.Buffer, sizeof(request));
    KIRQL tableIrql, cancelIrql;
    KeAcquireSpinLock(&Control->TableLock, &tableIrql);
    // Here the slot is the low byte of the tag, and the whole tag goes back in the reply.
    PadContext *context = ContextOfSlot((UCHAR)(request.Tag & 0xFF), &Control->Table);
    NTSTATUS status = STATUS_SUCCESS;
    PIRP released = NULL;
    if (context == NULL) {
        status = STATUS_ACCESS_DENIED;
    } else {
        GestureRecord *gesture = &context->Gesture;
        // Without an active gesture only a query or a begin passes, so a wait before the begin is
        // denied. With one active, everything but another begin passes.
        BOOLEAN allowed = gesture->Active == 0
                              ? request.Op == GESTURE_QUERY || request.Op == GESTURE_BEGIN
                              : request.Op != GESTURE_BEGIN;
        if (!allowed) {
            status = STATUS_ACCESS_DENIED;
        } else {
            // A query skips GestureOp and so changes nothing; its result is 0 and its answer is in
            // the status field.
            USHORT result =
                request.Op == GESTURE_QUERY ? 0 : GestureOp(gesture, &request, 0xFFFFFFFF, context, &released);
            // Only a wait with result 0 is held. A wait with any other result is answered at once,
            // like the remaining operations.
            if (request.Op == GESTURE_WAIT && result == 0) {
                IoAcquireCancelSpinLock(&cancelIrql);
                // Stored in the gesture record because the local request is gone once this call
                // returns.
                gesture->Tag = request.Tag;
                status = HoldRequest(r.Irp, &gesture->HeldWait, HELD_GESTURE_WAIT, context);
                IoReleaseCancelSpinLock(cancelIrql);
            } else {
                GestureReply *reply = reinterpret_cast<GestureReply *>(r.Buffer);
                reply->Tag = request.Tag;
                reply->Result = result;
                reply->Status = GestureStatus(gesture);
                r.Irp->IoStatus.Information = sizeof(GestureReply);
            }
        }
    }
    KeReleaseSpinLock(&Control->TableLock, tableIrql);
    // Goes straight to IoCompleteRequest, so its status and byte count must be set by the time
    // GestureOp hands it out.
    if (released != NULL)
        IoCompleteRequest(released, IO_NO_INCREMENT);
    return status;
}

static NTSTATUS Sound(const Request &r)
{
    if (r.In < sizeof(SoundRequest))
        return STATUS_BUFFER_TOO_SMALL;
    SoundRequest request;
    RtlCopyMemory(&request, r.Buffer, sizeof(request));
    switch (request.Op) {
    case SOUND_CLICK:
        SpeakerClick(request.Duration);
        return STATUS_SUCCESS;
    // For 18 Hz, 1193180 / 18 = 66287 exceeds 65535 and is refused; 19 Hz gives 62798 and passes.
    // Frequency 0 skips the division and is handed on.
    case SOUND_TONE:
        /* The timer's divisor has 16 bits: below 19 Hz there is no such tone. */
        if (request.Frequency != 0 && 1193180UL / request.Frequency > 0xFFFF)
            return STATUS_INVALID_PARAMETER;
        // The length is fixed at 300; the request's Duration is used only for a click.
        PlayTimedTone(request.Frequency, 300);
        return STATUS_SUCCESS;
    default:
        return STATUS_INVALID_PARAMETER;
    }
}

/* Only other drivers may install a per-packet routine. */
static NTSTATUS GetHook(const Request &r)
{
    // A user-mode caller is turned away before its buffer is looked at.
    if (r.Irp->RequestorMode != KernelMode)
        return STATUS_ACCESS_DENIED;
    // A kernel caller can build its own Irp, so a system buffer cannot be taken for granted.
    if (r.Buffer == NULL)
        return STATUS_INVALID_PARAMETER;
    if (r.Out < sizeof(HookRequest))
        return STATUS_BUFFER_TOO_SMALL;
    if (WordAt(r, 0) != 1)
        return STATUS_NOT_SUPPORTED;
    // A ULONG holds the whole address only where pointers have 32 bits.
    ULONG entry = (ULONG)(ULONG_PTR)PadHookEntry;
    RtlCopyMemory(r.Buffer + offsetof(HookRequest, Entry), &entry, sizeof(entry));
    return Reply(r, sizeof(HookRequest));
}

// Returns the status and does not complete the Irp itself.
NTSTATUS DispatchControlIoctl(ControlExtension *Control, PIRP Irp)
{
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
    Request r;
    r.Irp = Irp;
    r.Buffer = static_cast<PUCHAR>(Irp->AssociatedIrp.SystemBuffer);
    r.In = stack->Parameters.DeviceIoControl.InputBufferLength;
    r.Out = stack->Parameters.DeviceIoControl.OutputBufferLength;
    r.File = stack->FileObject;
    // Cleared before the handler runs, so one that sets no length returns 0 bytes.
    Irp->IoStatus.Information = 0;

    NTSTATUS status;
    switch (stack->Parameters.DeviceIoControl.IoControlCode) {
    case IOCTL_PAD_GET_VERSION: status = GetVersion(r); break;
    case IOCTL_PAD_GET_DEVICE_INFO: status = GetDeviceInfo(Control, r); break;
    case IOCTL_PAD_GET_FIRMWARE: status = GetFirmware(Control, r); break;
    case IOCTL_PAD_GET_SETTINGS: status = GetSettings(Control, r); break;
    case IOCTL_PAD_SET_SETTINGS: status = SetSettings(Control, r); break;
    case IOCTL_PAD_RELOAD: status = Reload(Control, r); break;
    case IOCTL_PAD_SET_ACCELERATION: status = SetAcceleration(Control, r); break;
    case IOCTL_PAD_TAP_FEEDBACK: status = TapFeedback(Control, r); break;
    case IOCTL_PAD_REGION_STATUS: status = RegionStatus(Control, r); break;
    case IOCTL_PAD_WAIT_EVENT: status = WaitEvent(Control, r); break;
    case IOCTL_PAD_WAIT_RELEASE: status = WaitRelease(Control, r); break;
    case IOCTL_PAD_CAPTURE: status = Capture(Control, r); break;
    case IOCTL_PAD_GESTURE: status = Gesture(Control, r); break;
    case IOCTL_PAD_SOUND: status = Sound(r); break;
    case IOCTL_PAD_GET_HOOK: status = GetHook(r); break;
    default: status = STATUS_INVALID_DEVICE_REQUEST; break;
    }
    // STATUS_PENDING passes NT_SUCCESS, so a pending Irp is not written to here, where another
    // thread may already be completing it.
    if (!NT_SUCCESS(status))
        Irp->IoStatus.Information = 0;
    return status;
}
