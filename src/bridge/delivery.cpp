/*
 * Writes a call's number into target windows through a WindowTargets, with BusWindowTargets
 * finding those windows on the window bus, and builds the confirmation and example texts.
 * deliverCall ignores each setText result, so a target that is absent does not stop the rest.
 */
#include "delivery.h"

#include "platform/windowbus.h"

namespace tivor::bridge {

bool BusWindowTargets::setText(
    const QString &className, const QString &windowName, const QString &childClass, const QString &text)
{
    // Returns false when the bus is unavailable, the window is not found, the child's index is
    // negative or the text could not be set.
    if (!bus_.isAvailable())
        return false;
    const std::optional<RemoteWindow> window = bus_.FindWindow(className, windowName);
    if (!window)
        return false;
    const int child = window->findChild(childClass);
    return child >= 0 && window->setText(child, text);
}

QString originSuffix(const CallRecord &record, const DeliverySettings &settings)
{
    // e.g. DIx "WHATSAPP" gives ":WHATSAPP" when the origin is included.
    return settings.incluiOrigem ? u':' + record.DIx : QString();
}

void deliverCall(const CallRecord &record, const DeliverySettings &settings, WindowTargets &targets)
{
    const QString edit = QStringLiteral("TEdit");
    // Pedivo gets only calls, written as device, number and direction, e.g.
    // "chip1::11987654321||RECEBIDA".
    if (record.CHAMADA_EFETUADA || record.CHAMADA_RECEBIDA) {
        const QString kind
            = record.CHAMADA_EFETUADA ? QStringLiteral("EFETUADA") : QStringLiteral("RECEBIDA");
        targets.setText(QStringLiteral("TFrmPedivo"), QStringLiteral("Pedivo"), edit,
            record.DI + QStringLiteral("::") + record.FONE + QStringLiteral("||") + kind);
    }

    // Tivorline takes the number first, then its origin.
    const QString tivorClass = QStringLiteral("TFormTivorPlugInFSK");
    const QString tivorName = QStringLiteral("FormTivorPlugInFSK");
    targets.setText(tivorClass, tivorName, edit, record.FONE);
    if (!record.DIx.isEmpty())
        targets.setText(tivorClass, tivorName, QStringLiteral("TMaskEdit"), record.DIx);

    const QString suffix = originSuffix(record, settings);
    const QString defaultClass = QString::fromLatin1(kDefaultTargetClass);
    // The default target always gets the number followed by the suffix.
    targets.setText(defaultClass, QString::fromLatin1(kDefaultTargetName), edit, record.FONE + suffix);

    // Windows are found case-insensitively, so the default class in any
    // case is the window just served.
    if (settings.classeJan.trimmed().compare(defaultClass, Qt::CaseInsensitive) != 0) {
        // Here the suffix is left off when there is no origin.
        targets.setText(settings.classeJan, settings.tituloJan, settings.classeEdit,
            record.DIx.isEmpty() ? record.FONE : record.FONE + suffix);
    }
}

QString confirmationTitle()
{
    return QStringLiteral("Celvox 1.0.2 ");
}

QString confirmationText(const CallRecord &r)
{
    // Lines are separated by \r, and each field is trimmed.
    return QStringLiteral(
               "Parabéns! Suas configurações estão corretas.\rConfira abaixo os dados recebidos.\r\r"
               "CELULAR...: ")
        + r.DI.trimmed() + QStringLiteral("\rIMEI............: ") + r.IMEI.trimmed()
        + QStringLiteral("\rIP................: ") + r.IP.trimmed() + QStringLiteral("\rPORTA.......: ")
        + r.PO.trimmed() + QStringLiteral("\rANDROID..: ") + r.VER.trimmed();
}

QString exampleText(bool incluiOrigem)
{
    const QString number = QStringLiteral("11987654321");
    // The sample number, with ":WHATSAPP" added when the origin switch is on.
    return incluiOrigem ? number + QStringLiteral(":WHATSAPP") : number;
}

} // namespace tivor::bridge
