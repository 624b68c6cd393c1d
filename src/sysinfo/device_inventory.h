#pragma once

#include <windows.h>
#include <wbemidl.h>

#include <functional>
#include <string>

#include "base/scoped_com.h"

namespace prt {

// The device inventory of the machine description, read from WMI. COM must be initialised on the
// calling thread.

// The connection to WMI's "ROOT\CIMV2", each step logged; empty when a step fails.
ScopedComPtr<IWbemServices> connectToWmi();

// Reads the device sections through services in their order, the USB devices last, logging each
// section's line as it begins, and hands each section's text to sectionRead as it is read.
void readDeviceSections(IWbemServices* services, const std::function<void(const std::wstring&)>& sectionRead);

} // namespace prt
