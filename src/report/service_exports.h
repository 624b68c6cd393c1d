#pragma once

#include <memory>
#include <string>

#include "platform/corvane/services.h"
#include "report/report_sink.h"

namespace prt {

// The two exports of the running client's services that a report holds: its configuration and its
// contact cache. They are taken once, in a stage of their own, so that what the client changes
// later does not reach the report; without a client they stay empty.
class CServiceExports {
public:
    CServiceExports() = default;
    CServiceExports(const CServiceExports&) = delete;
    CServiceExports& operator=(const CServiceExports&) = delete;

    // The client's services, looked up on first use; null without a client.
    std::shared_ptr<QSKUnified::ServiceFactory> getServiceFactory();
    std::shared_ptr<QSKUnified::ConfigService> getConfigService();
    std::shared_ptr<QSKUnified::ContactService> getContactService();

    // Takes both exports now; an export already taken is kept.
    void takeServiceExports();

    // Write the taken export to sink ("Config\vosselAllConfig.xml", "Contacts\vosselAllContacts.xml");
    // an empty one is logged and written nowhere.
    void addConfigExport(IReportSink& sink) const;
    void addContactsExport(IReportSink& sink) const;

    // The configuration export as taken; empty before, or without a client.
    const std::wstring& configText() const { return configText_; }

private:
    std::shared_ptr<QSKUnified::ServiceFactory> serviceFactory_;
    std::shared_ptr<QSKUnified::ConfigService> configService_;
    std::shared_ptr<QSKUnified::ContactService> contactService_;
    std::wstring configText_;
    std::wstring contactsText_;
};

} // namespace prt
