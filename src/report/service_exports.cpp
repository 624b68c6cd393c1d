/*
 * Gets the configuration and contacts exports from the running client's services and writes them
 * to a sink. The factory and each service are looked up on first use and kept; a lookup that gives
 * null is tried again on the next call. takeServiceExports must run before addConfigExport and
 * addContactsExport, which only write the texts it stored. An export that came back empty counts
 * as not taken.
 */
#include "report/service_exports.h"

#include <cstdint>
#include <typeinfo>

#include "base/diagnostic_log.h"

namespace prt {

namespace {

const EntryOrigin kExported{EntrySource::Exported, EntryTreatment::Generated, L""};

template <typename Service>
std::shared_ptr<Service> lookUpService(const std::shared_ptr<QSKUnified::ServiceFactory>& factory)
{
    if (!factory) {
        return nullptr;
    }
    // Services are keyed by their type's name; an object of another type comes out of the cast as
    // null.
    return std::dynamic_pointer_cast<Service>(factory->getService(typeid(Service).name()));
}

} // namespace

std::shared_ptr<QSKUnified::ServiceFactory> CServiceExports::getServiceFactory()
{
    if (!serviceFactory_) {
        serviceFactory_ = QSKUnified::ServiceFactory::getInstance();
    }
    return serviceFactory_;
}

std::shared_ptr<QSKUnified::ConfigService> CServiceExports::getConfigService()
{
    if (!configService_) {
        configService_ = lookUpService<QSKUnified::ConfigService>(getServiceFactory());
    }
    return configService_;
}

std::shared_ptr<QSKUnified::ContactService> CServiceExports::getContactService()
{
    if (!contactService_) {
        contactService_ = lookUpService<QSKUnified::ContactService>(getServiceFactory());
    }
    return contactService_;
}

void CServiceExports::takeServiceExports()
{
    // Fetched only while still empty, so a repeated call keeps the first export and retries one
    // that came back empty.
    if (configText_.empty()) {
        if (auto service = getConfigService()) {
            configText_ = service->exportAllConfigs();
        }
    }
    if (contactsText_.empty()) {
        if (auto service = getContactService()) {
            contactsText_ = service->exportContactCache();
        }
    }
}

void CServiceExports::addConfigExport(IReportSink& sink) const
{
    writeLogLine(L"Copying configs from ConfigService.");
    if (configText_.empty()) {
        writeLogLine(L"Failed to get all configs from ConfigService.");
        return;
    }
    // The size is in bytes: 100 characters give 200 bytes where wchar_t has 2 bytes.
    sink.addMemory(configText_.data(), static_cast<std::uint32_t>(configText_.size() * sizeof(wchar_t)),
        L"vosselAllConfig.xml", L"Config\\", kExported);
}

void CServiceExports::addContactsExport(IReportSink& sink) const
{
    writeLogLine(L"Copying contacts cache from ContactService.");
    if (contactsText_.empty()) {
        writeLogLine(L"Failed to get contact cache from ContactService.");
        return;
    }
    sink.addMemory(contactsText_.data(), static_cast<std::uint32_t>(contactsText_.size() * sizeof(wchar_t)),
        L"vosselAllContacts.xml", L"Contacts\\", kExported);
}

} // namespace prt
