// The BIOS and system services that are not video, keyboard or mouse:
// timer (08h, which runs the user timer 1Ch), equipment (11h), memory size
// (12h), a plain serial port service without ports (14h), system services
// with the TopView-compatible multitasker probe and pause (15h), printer
// (17h), time of day (1Ah), DOS idle (28h), the multiplex interrupt with
// the time-slice release (2Fh) and the expanded-memory manager (67h).
#pragma once

namespace pc {

class Pc;

void install_system_services(Pc& pc);

} // namespace pc
