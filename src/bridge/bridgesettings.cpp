/*
 * Reads and writes the CELVOX section through ProfileFile: the port under PORTA and the four
 * delivery keys.
 */
#include "bridgesettings.h"

namespace tivor::bridge {
namespace {
constexpr char16_t kSection[] = u"CELVOX";
}

QString BridgeSettings::port() const
{
    // Falls back to 2020 when PORTA is absent.
    return file_.readString(kSection, u"PORTA", QStringLiteral("2020"));
}

ProfileStatus BridgeSettings::writePort(const QString &text)
{
    return file_.writeString(kSection, u"PORTA", text);
}

DeliverySettings BridgeSettings::delivery() const
{
    // A default-built DeliverySettings supplies each fallback, so any missing key keeps its member
    // initializer.
    const DeliverySettings defaults;
    DeliverySettings s;
    s.classeJan = file_.readString(kSection, u"EditClasseJan", defaults.classeJan);
    s.tituloJan = file_.readString(kSection, u"EditTituloJan", defaults.tituloJan);
    s.classeEdit = file_.readString(kSection, u"EditClasseEdit", defaults.classeEdit);
    s.incluiOrigem = file_.readBool(kSection, u"chkIncluiOrigem", defaults.incluiOrigem);
    return s;
}

ProfileStatus BridgeSettings::saveDelivery(const DeliverySettings &s)
{
    // All four keys are written in one update, and the switch is stored as "1" or "0".
    return file_.update([&s](ProfileDocument &document) {
        document.setValue(kSection, u"EditClasseJan", s.classeJan);
        document.setValue(kSection, u"EditTituloJan", s.tituloJan);
        document.setValue(kSection, u"EditClasseEdit", s.classeEdit);
        document.setValue(kSection, u"chkIncluiOrigem", s.incluiOrigem ? u"1" : u"0");
    });
}

} // namespace tivor::bridge
