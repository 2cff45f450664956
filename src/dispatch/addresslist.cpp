/*
 * Maps a line number to its section of the address file and reads and writes that section's keys.
 * entries() returns every key with its ticked state. recipients() keeps the ticked ones and splits
 * each key into address and port. set, remove and exists go straight through to the ProfileFile.
 */
#include "addresslist.h"

namespace tivor::dispatch {

QString addressListSection(int absoluteLine)
{
    return QStringLiteral("LISTAGEM_IP_LINHA_%1").arg(absoluteLine);
}

Recipient splitAddress(const QString &key)
{
    const qsizetype colon = key.indexOf(u':');
    if (colon < 0)
        return {key, 0};
    return {key.left(colon), parseProfileInteger(QStringView(key).sliced(colon + 1)).value_or(0)};
}

QList<AddressEntry> AddressList::entries(int absoluteLine) const
{
    QList<AddressEntry> list;
    for (const auto &[key, value] : ini_.entries(addressListSection(absoluteLine)))
        list.append({key, parseProfileInteger(value).value_or(0) != 0});
    return list;
}

QList<Recipient> AddressList::recipients(int absoluteLine) const
{
    QList<Recipient> list;
    for (const AddressEntry &entry : entries(absoluteLine)) {
        if (entry.ticked)
            list.append(splitAddress(entry.key));
    }
    return list;
}

void AddressList::set(int absoluteLine, const QString &key, bool ticked)
{
    ini_.writeBool(addressListSection(absoluteLine), key, ticked);
}

void AddressList::remove(int absoluteLine, const QString &key)
{
    ini_.deleteKey(addressListSection(absoluteLine), key);
}

bool AddressList::exists(int absoluteLine) const
{
    return ini_.sectionExists(addressListSection(absoluteLine));
}

} // namespace tivor::dispatch
