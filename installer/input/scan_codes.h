// Scan codes that more than one module of the installer acts on.
#pragma once

namespace installer {

inline constexpr int kScanEsc = 1;
inline constexpr int kScanEnter = 28;
inline constexpr int kScanF1 = 59;  // help
// The key that stands for a pending notification.
inline constexpr int kNotificationScan = 255;

} // namespace installer
