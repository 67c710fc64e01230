/*
 * Registry names of the system: the per-user settings, the machine flags of
 * the driver's service key and the names that programs share.
 */
#ifndef TACTRA_PADREGISTRY_H
#define TACTRA_PADREGISTRY_H

/* Per-user settings, under the current user's hive. */
#define PAD_SETTINGS_KEY "Software\\Velmor\\Tactra"
#define PAD_SETTINGS_KEY_W L"Software\\Velmor\\Tactra"
#define PAD_SHORTCUTS_SUBKEY "ShortCuts"
#define PAD_COMMON_SUBKEY "Common"
#define PAD_VALUE_AUTOJUMP "AutoJump"
#define PAD_VALUE_USE_NETSCAPE_EMAIL "UseNetscapeEmail"

/* The driver's machine flags, relative to the services key. */
#define PAD_SERVICE_PARAMETERS_W L"PADFILTER\\Parameters"
#define PAD_VALUE_CONFIG1_W L"Config1"

#define CONFIG1_DATAZOOM 0x1
#define CONFIG1_SCROLL_DATAZOOM 0x2
#define CONFIG1_DATAZOOM_IN97 0x4
#define CONFIG1_NO_SCROLL_REGIONS 0x8
#define CONFIG1_FORCE_MODEL_MASK 0x1F0000
#define CONFIG1_FORCE_MODEL_SHIFT 16

/* Names of the slots ("PS2", "COM1".."COM4", "USB1".."USB8") and of the
 * device kinds and pad models, which make up the per-device key names. */
#define PAD_SLOT_NAMES \
  { "PS2", "COM1", "COM2", "COM3", "COM4", "USB1", "USB2", "USB3", "USB4", "USB5", "USB6", "USB7", "USB8" }
#define PAD_MODEL_NAMES \
  { "Unknown", "SimpleHeron", "CleverHeron", "StrongHeron", "RoverHeron", "CalmHeron" }
#define PAD_KIND_NAME_STD "Std"
#define PAD_KIND_NAME_WHEEL "Wheel"

/* Shortcut triggers, numbered 1 to 10 in this order. */
#define PAD_TRIGGER_NAMES \
  { "Btn1", "Btn2", "Btn3", "Btn4", "Tap1", "Tap2", "Tap3", "Tap4", "Tap5", "Tap6" }

/* Run values of the programs that start at logon. */
#define PAD_RUN_KEY "Software\\Microsoft\\Windows\\CurrentVersion\\Run"
#define PAD_RUN_VALUE_GESTURE "VelmorGesture"
#define PAD_RUN_VALUE_TUTORIAL "VelmorTutorial"

#endif /* TACTRA_PADREGISTRY_H */
