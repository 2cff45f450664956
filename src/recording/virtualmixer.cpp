/*
 * Builds a simulated mixer for each virtual card section of an INI profile and keeps its control
 * values in memory. VirtualMixers rereads the file on each call and opens a VirtualMixer whose
 * destinations come from that card's section. Reads and writes go to one process-wide table keyed
 * by file path, card and control address, so a reopened card sees earlier writes and nothing goes
 * back to the file.
 */
#include "virtualmixer.h"

#include <QHash>

namespace tivor::recording {
namespace {

QString key(const QString &card, const ControlAddress &at)
{
    // Scope S, destination 0, connection -1 and control 1 give the key "S/0/-1/1".
    return QStringLiteral("%1/%2/%3/%4").arg(card).arg(at.destination).arg(at.connection).arg(at.control);
}

// Control values of every virtual card, for the life of the program.
QHash<QString, QList<int>> &values()
{
    // Function-local static: created on first use and shared by every VirtualMixer.
    static QHash<QString, QList<int>> all;
    return all;
}

class VirtualMixer final : public MixerDevice {
public:
    // scope: the file that declares the card, so two declarations of one
    // name are two cards.
    VirtualMixer(QString card, const ProfileDocument &doc, const QString &scope)
        : card_(std::move(card)), scope_(scope + u'|' + card_)
    {
        const QStringList inputs =
            doc.value(card_, u"Inputs").value_or(QStringLiteral("Line In,Microfone")).split(u',', Qt::SkipEmptyParts);
        // Any style other than "mute" after trimming gives the multiplexer.
        const bool mux = doc.value(card_, u"MixerStyle").value_or(QStringLiteral("mux")).trimmed() != u"mute";
        const QStringList boosts = doc.value(card_, u"Boosts")
                                       .value_or(QStringLiteral("Microphone Boost"))
                                       .split(u',', Qt::SkipEmptyParts);

        MixerDestination recording;
        recording.line = {QStringLiteral("Gravação"), true, 2, {{QStringLiteral("Volume de gravação"), ControlKind::Volume, 2}}};
        // Names are trimmed, so "Line In, Microfone" gives "Line In" and "Microfone"; the
        // multiplexer items and the connections use this same list in the same order.
        QStringList names;
        for (const QString &input : inputs)
            names.append(input.trimmed());
        if (mux)
            recording.line.controls.append({QStringLiteral("Seleção"), ControlKind::Multiplexer, 1, names});
        for (const QString &name : names) {
            MixerLine line{name, false, 2, {{QStringLiteral("Volume"), ControlKind::Volume, 2}}};
            if (!mux)
                line.controls.append({QStringLiteral("Sem áudio"), ControlKind::Mute, 2});
            recording.connections.append(line);
        }
        MixerDestination playback;
        playback.line = {QStringLiteral("Reprodução"), false, 2, {{QStringLiteral("Volume"), ControlKind::Volume, 2}}};
        for (const QString &boost : boosts)
            playback.line.controls.append({boost.trimmed(), ControlKind::OnOff, 1});
        // Destination 0 is recording and 1 is playback; ControlAddress.destination indexes this
        // list.
        destinations_ = {recording, playback};
    }

    QString productName() const override { return card_; }
    QList<MixerDestination> destinations() const override { return destinations_; }

    QList<int> read(const ControlAddress &at) const override
    {
        const MixerControl *control = find(at);
        if (!control)
            return {};
        const auto stored = values().constFind(key(scope_, at));
        if (stored != values().cend())
            return *stored;
        // At first: volumes at 3/4, inputs unmuted, the first input selected,
        // switches on.
        const int count = control->kind == ControlKind::Multiplexer ? control->items.size() : control->channels;
        QList<int> initial(count, 0);
        for (int i = 0; i < count; ++i) {
            switch (control->kind) {
            // 49152 is three quarters of 65536.
            case ControlKind::Volume: initial[i] = 49152; break;
            case ControlKind::Mute: initial[i] = 0; break;
            case ControlKind::Multiplexer: initial[i] = i == 0 ? 1 : 0; break;
            case ControlKind::OnOff: initial[i] = 1; break;
            }
        }
        return initial;
    }

    bool write(const ControlAddress &at, const QList<int> &v) override
    {
        const MixerControl *control = find(at);
        if (!control)
            return false;
        const int count = control->kind == ControlKind::Multiplexer ? control->items.size() : control->channels;
        if (v.size() != count)
            return false;
        // A multiplexer with no item set is refused; the selection stays.
        if (control->kind == ControlKind::Multiplexer && !v.contains(1))
            return false;
        QList<int> clamped = v;
        for (int &x : clamped)
            x = control->kind == ControlKind::Volume ? std::clamp(x, 0, 65535) : (x != 0 ? 1 : 0);
        values().insert(key(scope_, at), clamped);
        return true;
    }

private:
    const MixerControl *find(const ControlAddress &at) const
    {
        if (at.destination < 0 || at.destination >= destinations_.size())
            return nullptr;
        const MixerDestination &d = destinations_[at.destination];
        // Connection -1 addresses the destination's own line; 0 and up address its connections.
        if (at.connection >= d.connections.size() || at.connection < -1)
            return nullptr;
        const MixerLine &line = at.connection < 0 ? d.line : d.connections[at.connection];
        return at.control >= 0 && at.control < line.controls.size() ? &line.controls[at.control] : nullptr;
    }

    QString card_;
    QString scope_;
    QList<MixerDestination> destinations_;
};

} // namespace

VirtualMixers::VirtualMixers(QString iniPath) : ini_(std::move(iniPath)) {}

QStringList VirtualMixers::mixerCards() const
{
    const ProfileDocument doc = ini_.read();
    QStringList cards;
    for (const QString &name : doc.sections()) {
        // Mixer is compared as text: only exactly "0" drops the card, and a missing key counts as
        // "1".
        if (doc.value(name, u"Source").has_value() && doc.value(name, u"Mixer").value_or(QStringLiteral("1")) != u"0")
            cards.append(name);
    }
    return cards;
}

int VirtualMixers::deviceCount() const
{
    return static_cast<int>(mixerCards().size());
}

std::unique_ptr<MixerDevice> VirtualMixers::open(int index)
{
    const QStringList cards = mixerCards();
    // The index is into the list as it is now, so it can name another card if the file changed
    // since deviceCount.
    if (index < 0 || index >= cards.size())
        return nullptr;
    // The file path makes the scope, so equal card names in different files keep separate values.
    return std::make_unique<VirtualMixer>(cards[index], ini_.read(), ini_.path());
}

QList<CaptureDeviceInfo> VirtualMixers::captureDevices() const
{
    QList<CaptureDeviceInfo> devices;
    const ProfileDocument doc = ini_.read();
    for (const QString &name : doc.sections()) {
        // Every card with a Source is a capture device, including one whose Mixer is "0"; a
        // missing or unparsable Channels gives 2.
        if (doc.value(name, u"Source").has_value())
            devices.append({name, parseProfileInteger(doc.value(name, u"Channels").value_or(QStringLiteral("2"))).value_or(2)});
    }
    return devices;
}

} // namespace tivor::recording
