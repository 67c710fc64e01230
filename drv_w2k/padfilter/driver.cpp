/*
 * The driver frame: the entry routine with the control device and its link,
 * the one dispatch routine of every device object, and the AddDevice routine
 * that puts a filter on each pointing-device stack and links it to padport.
 */
#include "padfilter.h"

// Loading creates one named control device for user programs, and each AddDevice call puts an
// unnamed filter on a pointing-device stack. Both kinds of device share DispatchIrp, which
// compares the target with ControlDevice to tell which extension type it holds. Control requests
// are answered here or held; filter requests go down to LowerDevice, with start and remove handled
// specially. Each device has its own remove lock, taken on entry to its dispatch routine and
// released on the way out, so a filter cannot be deleted under a running request.
PDEVICE_OBJECT ControlDevice;

static NTSTATUS DispatchCreateClose(FilterExtension *Filter, PIRP Irp);
static NTSTATUS DispatchInternalIoctl(FilterExtension *Filter, PIRP Irp);
static NTSTATUS DispatchPower(FilterExtension *Filter, PIRP Irp);
static NTSTATUS DispatchPnp(FilterExtension *Filter, PIRP Irp);
static NTSTATUS PassDown(FilterExtension *Filter, PIRP Irp);
static IO_COMPLETION_ROUTINE StartCompletion;

// Puts the control extension into its idle state before any request can reach it. Fields not set
// here, such as ArrivalOwed, keep the zero that IoCreateDevice gives a new extension.
static VOID InitControlExtension(ControlExtension *Control, PDEVICE_OBJECT Device)
{
    Control->Signature[0] = 'T';
    Control->Signature[1] = 'c';
    Control->Signature[2] = 't';
    Control->Signature[3] = 'l';
    Control->Self = Device;
    KeInitializeSpinLock(&Control->TableLock);
    for (ULONG slot = 0; slot < MAX_DEVICE_SLOTS; slot++) {
        DeviceSlot *entry = &Control->Table.Entries[slot];
        entry->Context = NULL;
        entry->Kind = DEVICE_KIND_NONE;
        entry->Slot = SLOT_NONE;
        entry->Status = 0;
        entry->Model = PAD_MODEL_UNKNOWN;
    }
    Control->Table.Arrivals = 0;
    Control->Table.ActiveSlot = 0;
    RtlZeroMemory(&Control->Agent, sizeof(Control->Agent));
    // Must follow the zeroing above, which would overwrite it. EndSession stores the same value
    // when a session ends.
    Control->Agent.OwnerSlot = OWNER_NONE;
    // NULL means no agent request is waiting; SendAgentEvent tests this before it queues the DPC.
    Control->HeldEvent = NULL;
    Control->HeldTapFeedback = NULL;
    Control->HeldRelease = NULL;
    // 0 means free. SendAgentEvent swaps it to 1 before queueing EventDpc, so a second event
    // raised meanwhile above DISPATCH_LEVEL counts as a failed send instead of queueing again.
    Control->EventDpcGate = 0;
    Control->TapFeedbackDpcGate = 0;
    RtlZeroMemory(&Control->TapFeedbackCopy, sizeof(Control->TapFeedbackCopy));
    KeInitializeDpc(&Control->EventDpc, EventDpc, Control);
    KeInitializeDpc(&Control->TapFeedbackDpc, TapFeedbackDpc, Control);
    Control->AgentSeen = 0;
    IoInitializeRemoveLock(&Control->RemoveLock, 0, 0, 0);
}

/* Creates the control device and its link; the filters come with AddDevice. */
extern "C" __attribute__((visibility("default"))) NTSTATUS NTAPI
DriverEntry(PDRIVER_OBJECT DriverObject, PUNICODE_STRING RegistryPath)
{
    UNREFERENCED_PARAMETER(RegistryPath);
    UNICODE_STRING deviceName = RTL_CONSTANT_STRING(PAD_DEVICE_NAME);
    UNICODE_STRING linkName = RTL_CONSTANT_STRING(PAD_LINK_NAME);
    PDEVICE_OBJECT device;

    NTSTATUS status = IoCreateDevice(DriverObject, sizeof(ControlExtension), &deviceName,
                                     FILE_DEVICE_UNKNOWN, 0, FALSE, &device);
    if (!NT_SUCCESS(status))
        return status;
    InitControlExtension(static_cast<ControlExtension *>(device->DeviceExtension), device);
    // DispatchIrp depends on this pointer: any device that does not match it is treated as a
    // filter.
    ControlDevice = device;
    ResetSpeakerState();

    /* Without the link user programs cannot open the driver, but the
     * filters still work: not a reason to fail the load. */
    IoCreateSymbolicLink(&linkName, &deviceName);

    // Every major function is claimed, even those with no case of their own, because a filter must
    // pass unknown requests down; the I/O manager's default entry would fail them.
    for (ULONG i = 0; i <= IRP_MJ_MAXIMUM_FUNCTION; i++)
        DriverObject->MajorFunction[i] = DispatchIrp;
    DriverObject->DriverUnload = DriverUnload;
    DriverObject->DriverExtension->AddDevice = AddDevice;
    return STATUS_SUCCESS;
}

/* The driver never unloads while its control device exists: nothing to free. */
VOID NTAPI DriverUnload(PDRIVER_OBJECT DriverObject)
{
    UNREFERENCED_PARAMETER(DriverObject);
}

/* One filter per pointing-device stack; padport calls us only when it speaks 2.0. */
NTSTATUS NTAPI AddDevice(PDRIVER_OBJECT DriverObject, PDEVICE_OBJECT PhysicalDeviceObject)
{
    PDEVICE_OBJECT device;
    NTSTATUS status = IoCreateDevice(DriverObject, sizeof(FilterExtension), NULL,
                                     FILE_DEVICE_MOUSE, 0, FALSE, &device);
    if (!NT_SUCCESS(status))
        return status;

    FilterExtension *filter = static_cast<FilterExtension *>(device->DeviceExtension);
    // Also starts OpenCount and the pad state at zero; it has to come before the fields filled in
    // below.
    RtlZeroMemory(filter, sizeof(*filter));
    filter->Signature[0] = 'T';
    filter->Signature[1] = 'S';
    filter->Signature[2] = 'v';
    filter->Signature[3] = 'c';
    filter->Self = device;
    filter->PhysicalDevice = PhysicalDeviceObject;
    // Attaching comes before the version query, since SendPortIoctl needs LowerDevice as its
    // target.
    filter->LowerDevice = IoAttachDeviceToDeviceStack(device, PhysicalDeviceObject);
    if (filter->LowerDevice == NULL) {
        /* A filter that sits on nothing could only fail every request. */
        IoDeleteDevice(device);
        return STATUS_NO_SUCH_DEVICE;
    }
    IoInitializeRemoveLock(&filter->RemoveLock, 0, 0, 0);

    // With any other version, or a failed query, the filter stays attached and still passes
    // requests down, but padport is not given the callback.
    if (QueryPortVersion(filter) == PORT_INTERFACE_VERSION)
        RegisterWithPort(filter, PortRequestRoutine);

    // The I/O manager prepares a request's buffers by the flags of the top device, so these must
    // match the device below, which gets the same request unchanged.
    device->Flags |= filter->LowerDevice->Flags &
                     (DO_BUFFERED_IO | DO_DIRECT_IO | DO_POWER_PAGABLE | DO_POWER_INRUSH);
    device->DeviceType = filter->LowerDevice->DeviceType;
    device->Characteristics = filter->LowerDevice->Characteristics;
    // Cleared last, once the filter is ready for use. The I/O manager does this itself only for
    // devices created in DriverEntry.
    device->Flags &= ~DO_DEVICE_INITIALIZING;
    return status;
}

/* One synchronous internal request to padport. */
NTSTATUS SendPortIoctl(ULONG Code, PDEVICE_OBJECT LowerDevice, PVOID InputBuffer,
                       ULONG InputLength, PVOID OutputBuffer, ULONG OutputLength)
{
    // The event and status block live on this stack, so the function may not return while the
    // request is pending; hence the wait has no time-out and is not alertable. Call at
    // PASSIVE_LEVEL only.
    KEVENT event;
    IO_STATUS_BLOCK iosb;
    KeInitializeEvent(&event, NotificationEvent, FALSE);
    PIRP irp = IoBuildDeviceIoControlRequest(Code, LowerDevice, InputBuffer, InputLength,
                                             OutputBuffer, OutputLength, TRUE, &event, &iosb);
    if (irp == NULL)
        return STATUS_INSUFFICIENT_RESOURCES;

    NTSTATUS status = IoCallDriver(LowerDevice, irp);
    if (status == STATUS_PENDING) {
        status = KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, NULL);
        if (!NT_SUCCESS(status))
            return status;
        status = iosb.Status;
    }
    // A request that fails at once may leave the status block unfilled, so the direct result is
    // returned instead.
    if (!NT_SUCCESS(status))
        return status;
    return iosb.Status;
}

// Packs the version into one number, major times 256 plus minor: 2.0 gives 512. A failed request
// gives -1, distinct from the 0 of an empty reply.
LONG QueryPortVersion(FilterExtension *Filter)
{
    /* Zeroed first: a padport that succeeds with no data must not pass as 2.0. */
    InterfaceVersion version = {0, 0};
    NTSTATUS status = SendPortIoctl(IOCTL_PORT_GET_VERSION, Filter->LowerDevice, NULL, 0,
                                    &version, sizeof(version));
    if (!NT_SUCCESS(status))
        return -1;
    return version.Major * 256 + version.Minor;
}

// The callback's address itself is the input data. It can sit in a local because SendPortIoctl
// returns only after the request has ended.
NTSTATUS RegisterWithPort(FilterExtension *Filter, PORT_REQUEST_ROUTINE Routine)
{
    ULONG address = (ULONG)(ULONG_PTR)Routine;
    return SendPortIoctl(IOCTL_PORT_REGISTER, Filter->LowerDevice, &address, sizeof(address),
                         NULL, 0);
}

// The caller must not touch the request afterwards, as completion may free it; the status is
// returned from the parameter for that reason.
NTSTATUS CompleteRequest(PIRP Irp, NTSTATUS Status, ULONG_PTR Information)
{
    Irp->IoStatus.Status = Status;
    Irp->IoStatus.Information = Information;
    IoCompleteRequest(Irp, IO_NO_INCREMENT);
    return Status;
}

/* The control device speaks the request protocol; anything else is refused. */
static NTSTATUS DispatchControl(ControlExtension *Control, PIRP Irp)
{
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
    NTSTATUS status = IoAcquireRemoveLock(&Control->RemoveLock, Irp);
    if (!NT_SUCCESS(status)) {
        // A power request must let the next one start even when it is refused, and before it is
        // completed.
        if (stack->MajorFunction == IRP_MJ_POWER)
            PoStartNextPowerIrp(Irp);
        return CompleteRequest(Irp, status, 0);
    }

    switch (stack->MajorFunction) {
    case IRP_MJ_CREATE:
    case IRP_MJ_CLOSE:
        status = STATUS_SUCCESS;
        break;
    case IRP_MJ_DEVICE_CONTROL:
        status = DispatchControlIoctl(Control, Irp);
        break;
    case IRP_MJ_CLEANUP:
        status = CleanupHandle(Control, Irp);
        break;
    default:
        if (stack->MajorFunction == IRP_MJ_POWER)
            PoStartNextPowerIrp(Irp);
        Irp->IoStatus.Information = 0;
        status = STATUS_ACCESS_DENIED;
        break;
    }

    // A pending request is held and may already have been completed elsewhere, so it is not
    // touched again. The release below uses its address only as the tag that matches the acquire.
    if (status != STATUS_PENDING) {
        Irp->IoStatus.Status = status;
        IoCompleteRequest(Irp, IO_NO_INCREMENT);
    }
    /* The remove lock covers the dispatch only, held requests included. */
    IoReleaseRemoveLock(&Control->RemoveLock, Irp);
    return status;
}

/* A filter device passes everything down; only start and remove need care. */
static NTSTATUS DispatchFilter(FilterExtension *Filter, PIRP Irp)
{
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
    // Both codes are copied now because the request may be gone once a handler has passed it down,
    // yet the minor code is needed after the switch.
    UCHAR major = stack->MajorFunction;
    UCHAR minor = stack->MinorFunction;
    NTSTATUS status = IoAcquireRemoveLock(&Filter->RemoveLock, Irp);
    if (!NT_SUCCESS(status)) {
        if (major == IRP_MJ_POWER)
            PoStartNextPowerIrp(Irp);
        return CompleteRequest(Irp, status, 0);
    }

    switch (major) {
    case IRP_MJ_CREATE:
    case IRP_MJ_CLOSE:
        status = DispatchCreateClose(Filter, Irp);
        break;
    case IRP_MJ_INTERNAL_DEVICE_CONTROL:
        status = DispatchInternalIoctl(Filter, Irp);
        break;
    case IRP_MJ_POWER:
        status = DispatchPower(Filter, Irp);
        break;
    case IRP_MJ_PNP:
        status = DispatchPnp(Filter, Irp);
        break;
    default:
        status = PassDown(Filter, Irp);
        break;
    }

    /* The remove handler has released the lock itself, and the device is gone. */
    if (!(major == IRP_MJ_PNP && minor == IRP_MN_REMOVE_DEVICE))
        IoReleaseRemoveLock(&Filter->RemoveLock, Irp);
    return status;
}

NTSTATUS NTAPI DispatchIrp(PDEVICE_OBJECT DeviceObject, PIRP Irp)
{
    // The two extension types have different layouts, so the device must be identified before the
    // cast.
    if (DeviceObject == ControlDevice)
        return DispatchControl(static_cast<ControlExtension *>(DeviceObject->DeviceExtension), Irp);
    return DispatchFilter(static_cast<FilterExtension *>(DeviceObject->DeviceExtension), Irp);
}

static NTSTATUS DispatchCreateClose(FilterExtension *Filter, PIRP Irp)
{
    // Opens and closes can run at the same time on several processors, so the count is changed
    // with interlocked operations.
    if (IoGetCurrentIrpStackLocation(Irp)->MajorFunction == IRP_MJ_CREATE)
        InterlockedIncrement(&Filter->OpenCount);
    else
        InterlockedDecrement(&Filter->OpenCount);
    return PassDown(Filter, Irp);
}

/* The mouse class driver's internal requests are padport's to serve. */
static NTSTATUS DispatchInternalIoctl(FilterExtension *Filter, PIRP Irp)
{
    Irp->IoStatus.Information = 0;
    return PassDown(Filter, Irp);
}

// Hands our own stack location to the lower driver. No completion routine is set, so the request
// is out of our hands after the call.
static NTSTATUS PassDown(FilterExtension *Filter, PIRP Irp)
{
    IoSkipCurrentIrpStackLocation(Irp);
    return IoCallDriver(Filter->LowerDevice, Irp);
}

static NTSTATUS DispatchPower(FilterExtension *Filter, PIRP Irp)
{
    // Called while the current stack location is still ours, so before the skip. Power requests
    // then go down through PoCallDriver, not IoCallDriver.
    PoStartNextPowerIrp(Irp);
    IoSkipCurrentIrpStackLocation(Irp);
    return PoCallDriver(Filter->LowerDevice, Irp);
}

static NTSTATUS NTAPI StartCompletion(PDEVICE_OBJECT DeviceObject, PIRP Irp, PVOID Context)
{
    UNREFERENCED_PARAMETER(DeviceObject);
    UNREFERENCED_PARAMETER(Irp);
    KeSetEvent(static_cast<PKEVENT>(Context), IO_NO_INCREMENT, FALSE);
    // Stops completion at this point, which leaves the request valid for DispatchPnp to read and
    // complete a second time.
    return STATUS_MORE_PROCESSING_REQUIRED;
}

static NTSTATUS DispatchPnp(FilterExtension *Filter, PIRP Irp)
{
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
    NTSTATUS status;

    switch (stack->MinorFunction) {
    case IRP_MN_START_DEVICE: {
        /* The lower drivers start first; we finish with whatever they ended with. */
        KEVENT event;
        KeInitializeEvent(&event, NotificationEvent, FALSE);
        // A copy, not a skip: the completion routine is stored in the next stack location, which
        // must therefore be separate from ours.
        IoCopyCurrentIrpStackLocationToNext(Irp);
        // The three TRUE values run the routine on success, error and cancel alike; without one of
        // them the wait below could last forever.
        IoSetCompletionRoutine(Irp, StartCompletion, &event, TRUE, TRUE, TRUE);
        status = IoCallDriver(Filter->LowerDevice, Irp);
        if (status == STATUS_PENDING)
            KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, NULL);
        // The final result is read from the request, since the value IoCallDriver returned may be
        // just STATUS_PENDING.
        return CompleteRequest(Irp, Irp->IoStatus.Status, 0);
    }
    case IRP_MN_REMOVE_DEVICE:
        // The order matters: the lower drivers see the removal while we are still attached, then
        // the lock drains and refuses newcomers, and only then is the filter detached and deleted.
        // Filter is invalid after that.
        IoSkipCurrentIrpStackLocation(Irp);
        IoCallDriver(Filter->LowerDevice, Irp);
        /* Requests still inside our dispatch hold the lock: wait for them. */
        IoReleaseRemoveLockAndWait(&Filter->RemoveLock, Irp);
        IoDetachDevice(Filter->LowerDevice);
        IoDeleteDevice(Filter->Self);
        return STATUS_SUCCESS;
    default:
        return PassDown(Filter, Irp);
    }
}
