// Celvox's section "CELVOX" of ConfigGlobal.ini in the program folder:
// the server port and the delivery settings. Every read goes to the file.
#pragma once

#include "delivery.h"

#include "platform/profilefile.h"

namespace tivor::bridge {

class BridgeSettings {
public:
    explicit BridgeSettings(QString path)
        : file_(std::move(path))
    {
    }

    const QString &path() const { return file_.path(); }

    QString port() const;
    ProfileStatus writePort(const QString &text);

    DeliverySettings delivery() const;
    ProfileStatus saveDelivery(const DeliverySettings &settings);

private:
    ProfileFile file_;
};

} // namespace tivor::bridge
