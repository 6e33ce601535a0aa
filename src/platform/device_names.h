// Names that Windows gives to devices in every directory: CON, PRN, AUX, NUL, COM1 to COM9 and
// LPT1 to LPT9, in any letter case and with any extension. Such a name opens the device, never
// a file, so the program refuses it as a description file.
#pragma once

// True when the last component of path (behind any '\', '/' or drive) is a device name.
bool is_device_name(const char* path);
