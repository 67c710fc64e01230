#!/usr/bin/env python3
"""Writes the seed corpus of each fuzz target: well-formed inputs that reach
every request code, every kind of device and every registry rule, from which
the fuzzer mutates. Run again after a change of the input formats. The
inputs named by their hash are what fuzzing found and merged in
(`fuzz_TARGET -merge=1`); this script leaves them alone."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CODES = ["GET_VERSION", "GET_DEVICE_INFO", "GET_FIRMWARE", "GET_SETTINGS", "SET_SETTINGS", "RELOAD",
         "SET_ACCELERATION", "TAP_FEEDBACK", "REGION_STATUS", "WAIT_EVENT", "WAIT_RELEASE", "CAPTURE",
         "GESTURE", "SOUND", "GET_HOOK"]


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(bytes(data))


def user(handle, code, inp, out):
    return [0, handle, CODES.index(code), len(inp)] + list(inp) + [out]


def kernel(code, internal, inp, out):
    return [3, CODES.index(code), internal, len(inp)] + list(inp) + [out]


def close(handle, overlapped=1):
    return [4, handle, overlapped]


def packet(x, y, z, buttons=0, to_pad=True, device_level=True):
    b = buttons | (0x80 if to_pad else 0)
    return [5] + list(struct.pack("<HH", x, y)) + [z, b, 1 if device_level else 0]


def wait(ms):
    return [6, ms]


def cancel(handle):
    return [7, handle]


def slot_command(slot, command):
    return struct.pack("<HH", slot, command)


def control_requests():
    t = "control_requests"
    write(t, "version", user(0, "GET_VERSION", b"", 2))
    write(t, "device_info", user(0, "GET_DEVICE_INFO", slot_command(0, 0), 108))
    write(t, "firmware", user(0, "GET_FIRMWARE", slot_command(0, 0), 4))
    write(t, "settings_round_trip", user(0, "GET_SETTINGS", slot_command(0, 0), 62) +
          user(0, "SET_SETTINGS", struct.pack("<H", 0) + bytes(62), 0))
    write(t, "reload", user(0, "RELOAD", slot_command(0, 2), 0) + user(1, "RELOAD", slot_command(5, 1), 0))
    write(t, "acceleration", user(0, "SET_ACCELERATION", slot_command(0, 4), 0))
    write(t, "tap_feedback_held_then_closed",
          user(1, "TAP_FEEDBACK", struct.pack("<HHII", 0, 3, 0x1234, 0x600), 18) +
          packet(1000, 700, 50) + packet(1000, 700, 50) + packet(0, 0, 0) + wait(50) + close(1))
    write(t, "region_status", user(0, "REGION_STATUS", slot_command(0, 2), 0))
    write(t, "second_event_wait", user(2, "WAIT_EVENT", struct.pack("<HH", 0, 1), 16) +
          user(2, "WAIT_EVENT", struct.pack("<HH", 0, 0), 0))
    write(t, "release_wait_cancelled", user(1, "WAIT_RELEASE", struct.pack("<HH", 0, 1), 4) + wait(20) +
          cancel(1))
    capture = b"".join(slot_command(0, c) for c in (1, 3))
    write(t, "capture_read_held", user(0, "CAPTURE", slot_command(0, 1), 0) + user(0, "CAPTURE", slot_command(0, 3), 0) +
          user(1, "CAPTURE", slot_command(0, 7), 64) + packet(1200, 800, 60) + packet(1210, 805, 60) + wait(30) +
          user(0, "CAPTURE", slot_command(0, 4), 0) + close(0))
    write(t, "gesture_wait_released", user(1, "GESTURE", struct.pack("<HHB11x", 0, 1, 0), 8) +
          user(1, "GESTURE", struct.pack("<HHB11x", 0, 3, 0), 8) + packet(100, 200, 50) + wait(100) +
          user(0, "GESTURE", struct.pack("<HHB11x", 0, 6, 0), 8))
    write(t, "sounds", user(0, "SOUND", struct.pack("<HHHH", 0, 1, 0, 0), 0) +
          user(0, "SOUND", struct.pack("<HHHH", 0, 2, 440, 100), 0) + wait(150))
    write(t, "hook_from_kernel", kernel("GET_HOOK", 1, struct.pack("<H6xI", 1, 0), 12))
    write(t, "kernel_wait_event", kernel("WAIT_EVENT", 0, struct.pack("<HH", 0, 1), 16) + wait(10))
    write(t, "any_code", [0, 0, 0xF5] + list(struct.pack("<I", 0x0F2004)) + [4, 1, 2, 3, 4, 8])


def packets():
    t = "packets"
    for bus in range(3):
        for pick in range(7):
            data = [bus, pick] + list(struct.pack("<H", 0x0402 if pick != 3 else 0x0502)) + [0, 1]
            data += [0] * 62  # a settings record of zeros
            for i in range(40):
                z = 50 if i % 20 < 6 else 0
                data += [0x10 if i % 2 else 0] + list(struct.pack("<HH", 1000 + 10 * i, 700)) + [z, i % 3]
            data += [0xFF, 200]
            write(t, "bus%d_kind%d" % (bus, pick), data)


def registry_reload():
    t = "registry_reload"

    def value(index, type_index, text):
        return [index, type_index, len(text)] + list(text)

    def shortcut(trigger, variant, text):
        what = 0x80 + (trigger - 0x80) % 10  # what % 10 picks the trigger
        return [what, 2, variant, 1, len(text)] + list(text)

    for model in range(5):
        entries = [value(0, 0, b"4\0"), value(2, 0, b"30\0"), value(4, 0, b"150\0"), value(12, 0, b"2\0"),
                   value(7, 0, b"1\0"), value(23, 3, struct.pack("<I", 3)), shortcut(1, 0, b"\x03"),
                   shortcut(5, 0, b"\x0C\x01\x02"), shortcut(6, 0, b"\x42"), shortcut(7, 0, b"\x19")]
        data = [model] + list(struct.pack("<H", 0x0402)) + [len(entries)]
        for e in entries:
            data += e
        data += [1]
        write(t, "model%d" % model, data)
    write(t, "oversized_and_odd", [3, 0x02, 0x05, 3, 5, 0, 40] + [ord("9")] * 40 + [0x90, 3, 9, 0, 30] +
          [0xAB] * 30 + [0xF0, 5, 4] + list(b"Odd\0") + [0])


def scenario_parser():
    t = "scenario_parser"
    scenarios = os.path.join(HERE, "..", "tests", "scenarios")
    for name in sorted(os.listdir(scenarios)):
        if name.endswith(".pads"):
            with open(os.path.join(scenarios, name), "rb") as f:
                write(t, name[:-5], f.read())


control_requests()
packets()
registry_reload()
scenario_parser()
