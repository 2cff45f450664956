// The address list of each line in ConfigIP.ini: section
// "LISTAGEM_IP_LINHA_" + n, one key per repeater, address ":" port, with
// 1 (ticked: messages go there) or 0. The order of the keys is the order
// in which messages are sent. Every change is written through at once.
#pragma once

#include "sendqueue.h"

#include "platform/profilefile.h"

namespace tivor::dispatch {

QString addressListSection(int absoluteLine);

struct AddressEntry {
    QString key; // address ":" port
    bool ticked = false;
};

class AddressList {
public:
    explicit AddressList(ProfileFile &configIp) : ini_(configIp) {}

    QList<AddressEntry> entries(int absoluteLine) const;
    // The ticked entries as recipients; a port that is not a number is 0.
    QList<Recipient> recipients(int absoluteLine) const;
    void set(int absoluteLine, const QString &key, bool ticked);
    void remove(int absoluteLine, const QString &key);
    bool exists(int absoluteLine) const;
    ProfileFile &file() { return ini_; }

private:
    ProfileFile &ini_;
};

// Address ":" port, split at the first ":"; port 0 when not a number.
Recipient splitAddress(const QString &key);

} // namespace tivor::dispatch
