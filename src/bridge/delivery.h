// Handing a call to other programs: the number (and its origin) written
// into a text box of each target window that is running. A target that
// is not running, or has no such box, is skipped without a word.
#pragma once

#include "callrecord.h"

#include <QString>

namespace tivor {
class WindowBus;
}

namespace tivor::bridge {

// Where the texts go: the first child of childClass directly inside the
// window of this class and name. True when it was found and filled.
class WindowTargets {
public:
    virtual ~WindowTargets() = default;
    virtual bool setText(
        const QString &className, const QString &windowName, const QString &childClass, const QString &text)
        = 0;
};

// The targets as the window bus finds them.
class BusWindowTargets final : public WindowTargets {
public:
    explicit BusWindowTargets(const WindowBus &bus)
        : bus_(bus)
    {
    }
    bool setText(const QString &className, const QString &windowName, const QString &childClass,
        const QString &text) override;

private:
    const WindowBus &bus_;
};

// The configured target and the origin switch, as the settings page holds them.
struct DeliverySettings {
    QString classeJan = QStringLiteral("TfrmVocel");
    QString tituloJan = QStringLiteral("frmVocel");
    QString classeEdit = QStringLiteral("TEdit");
    bool incluiOrigem = true;
    bool operator==(const DeliverySettings &) const = default;
};

inline constexpr char kDefaultTargetClass[] = "TfrmVocel";
inline constexpr char kDefaultTargetName[] = "frmVocel";

// Pedivo, Tivorline's number and origin boxes, the default target, then
// the configured one unless it is the default class.
void deliverCall(const CallRecord &record, const DeliverySettings &settings, WindowTargets &targets);

// ":" and the origin when the origin is included, else nothing.
QString originSuffix(const CallRecord &record, const DeliverySettings &settings);

// The confirmation balloon of a phone's set-up.
QString confirmationTitle();
QString confirmationText(const CallRecord &record);
inline constexpr int kConfirmationTimeoutMs = 25'000;

// What "Testar" sends, and the example beside the origin switch.
QString exampleText(bool incluiOrigem);

} // namespace tivor::bridge
