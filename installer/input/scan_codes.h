// Every scan code the installer acts on, once: the code in the high byte of
// a BIOS keystroke. An extended key (character 0) reaches the key loops as
// its scan code alone; Alt and a letter gives the letter key's code.
#pragma once

namespace installer {

// Keys that give a character as well.
inline constexpr int kScanEsc = 1;
inline constexpr int kScanEnter = 28;
// Caps Lock ends the main block (codes 1 to 58), whose keys a national
// keyboard may place elsewhere.
inline constexpr int kScanCapsLock = 58;

// Function keys.
inline constexpr int kScanF1 = 59;  // help
inline constexpr int kScanF3 = 61;
inline constexpr int kScanF5 = 63;
inline constexpr int kScanF10 = 68;

// The cursor and edit keys.
inline constexpr int kScanHome = 71;
inline constexpr int kScanUp = 72;
inline constexpr int kScanPageUp = 73;
inline constexpr int kScanLeft = 75;
inline constexpr int kScanRight = 77;
inline constexpr int kScanEnd = 79;
inline constexpr int kScanDown = 80;
inline constexpr int kScanPageDown = 81;
inline constexpr int kScanIns = 82;
inline constexpr int kScanDel = 83;
inline constexpr int kScanCtrlLeft = 115;
inline constexpr int kScanCtrlRight = 116;
inline constexpr int kScanCtrlEnd = 117;
inline constexpr int kScanCtrlHome = 119;
inline constexpr int kScanCtrlPageUp = 132;

// Alt and a letter: the hot keys, and with Ctrl as well, Ctrl+Alt+X.
inline constexpr int kScanAltE = 18;
inline constexpr int kScanAltT = 20;
inline constexpr int kScanAltI = 23;
inline constexpr int kScanAltA = 30;
inline constexpr int kScanAltD = 32;
inline constexpr int kScanAltZ = 44;
inline constexpr int kScanAltX = 45;
inline constexpr int kScanAltC = 46;
inline constexpr int kScanAltV = 47;
inline constexpr int kScanAltM = 50;

// Codes of no key on the keyboard: the line editor's way back to the
// answer it started with, and the key that stands for a pending
// notification.
inline constexpr int kScanHistoryStart = 188;
inline constexpr int kNotificationScan = 255;

} // namespace installer
