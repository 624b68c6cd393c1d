/*
 * Connects to WMI's "ROOT\CIMV2" namespace and reads the device inventory through that connection.
 * connectToWmi goes through a locator, wraps each COM pointer as soon as it is obtained, and logs
 * every failing HRESULT. readDeviceSections wraps the connection in a CWmiDeviceSource and builds
 * each section into its own text before handing it on. The connection must be made first; an empty
 * one means nothing is read.
 */
#include "sysinfo/device_inventory.h"

#include <sstream>

#include "base/diagnostic_log.h"
#include "sysinfo/device_sections.h"
#include "sysinfo/wmi_device_source.h"

namespace prt {

namespace {

void logFailure(const wchar_t* text, HRESULT result)
{
    std::wostringstream message;
    // The text ends in "0x" and std::hex writes lowercase digits without padding, so E_OUTOFMEMORY
    // (0x8007000E) is logged as "...0x8007000e".
    message << text << std::hex << static_cast<unsigned long>(result);
    writeLogLine(message.str());
}

} // namespace

ScopedComPtr<IWbemServices> connectToWmi()
{
    // Fails harmlessly when the process's security was already set.
    CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IMPERSONATE,
        nullptr, EOAC_NONE, nullptr);

    IWbemLocator* rawLocator = nullptr;
    HRESULT result = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
        reinterpret_cast<void**>(&rawLocator));
    if (FAILED(result)) {
        logFailure(L"Failed to locate WMI. Error code = 0x", result);
        return {};
    }
    // Wrapped only after success, so the locator is released on every later return, including a
    // failed connect.
    ScopedComPtr<IWbemLocator> locator(rawLocator);

    writeLogLine(L"Connecting WMI");
    ScopedBstr nameSpace(SysAllocString(L"ROOT\\CIMV2"));
    IWbemServices* rawServices = nullptr;
    // A failed string allocation is treated as a failed connect, with E_OUTOFMEMORY as its logged
    // code.
    result = nameSpace ? locator.get()->ConnectServer(nameSpace.get(), nullptr, nullptr, nullptr, 0, nullptr,
                             nullptr, &rawServices)
                       : E_OUTOFMEMORY;
    if (FAILED(result)) {
        logFailure(L"Failed to initialize COM library. Error code = 0x", result);
        return {};
    }
    ScopedComPtr<IWbemServices> services(rawServices);

    writeLogLine(L"Connected to WMI namespace");
    // Sets call-level authentication and impersonation on the proxy; its result is not checked, so
    // the services are returned either way.
    CoSetProxyBlanket(services.get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
        RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    return services;
}

void readDeviceSections(IWbemServices* services, const std::function<void(const std::wstring&)>& sectionRead)
{
    CWmiDeviceSource source(services);
    for (const auto& section : deviceClassSections()) {
        writeLogLine(section.logLine);
        // Each section gets fresh text, so sectionRead receives one section at a time and never
        // the sections before it.
        std::wstring text;
        writeWmiClass(text, source, section.title, section.className, section.properties);
        sectionRead(text);
    }
    writeLogLine(L"Gathering USB device info...");
    std::wstring usb;
    writeUsbDevices(usb, source);
    sectionRead(usb);
}

} // namespace prt
