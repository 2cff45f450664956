/*
 * Wraps one open device of a MixerSystem and caches its destination tree, so every line lookup and
 * control position is resolved against that cache. ReadVolume and WriteVolume map the options'
 * volume and mute-or-select pair onto the device's volume, mute and multiplexer controls, using
 * the destination's multiplexer whenever a source is addressed and one exists. Until setMixerId
 * opens a device, reads return defaults and writes return false.
 */
#include "taudiomixer.h"

namespace tivor::recording {

TAudioMixer::TAudioMixer(std::shared_ptr<MixerSystem> system, QObject *parent)
    : QObject(parent), system_(std::move(system)), deviceCount_(system_->deviceCount())
{
    setMixerId(0);
}

void TAudioMixer::setMixerId(int id)
{
    // An out-of-range id keeps the current device and tree.
    if (id < 0 || id >= deviceCount_)
        return;
    // The previous device is released here, even when the new one fails to open.
    device_ = system_->open(id);
    destinations_.clear();
    if (!device_) {
        mixerId_ = -1;
        return;
    }
    mixerId_ = id;
    destinations_ = device_->destinations();
}

QString TAudioMixer::Manufacturer() const
{
    const int id = device_ ? device_->manufacturerId() : 0;
    // Id 1 maps to a fixed name; any other id, such as 0 with no device, gives "0 = Unknown".
    return id == 1 ? QStringLiteral("Microsoft") : QString::number(id) + QStringLiteral(" = Unknown");
}

const MixerLine *TAudioMixer::lineAt(int destination, int connection) const
{
    if (destination < 0 || destination >= destinations_.size())
        return nullptr;
    const MixerDestination &d = destinations_[destination];
    // Connection -1 addresses the destination line itself.
    if (connection < -1 || connection >= d.connections.size())
        return nullptr;
    return connection < 0 ? &d.line : &d.connections[connection];
}

VolumeState TAudioMixer::ReadVolume(int destination, int connection)
{
    VolumeState state;
    const MixerLine *line = lineAt(destination, connection);
    if (!line || !device_)
        return state;
    // A line without a volume control keeps zero levels and volumeDisabled true.
    if (const int v = line->find(ControlKind::Volume); v >= 0) {
        const QList<int> values = device_->read({destination, connection, v});
        state.volumeDisabled = line->controls[v].disabled;
        state.stereo = line->controls[v].channels == 2;
        state.left = values.value(0);
        // A failed read is empty, so value() yields 0; a mono control mirrors left into right.
        state.right = state.stereo ? values.value(1) : state.left;
    }
    const MixerLine &dest = destinations_[destination].line;
    const int mux = dest.find(ControlKind::Multiplexer);
    // A source's selection is its item in the destination's multiplexer, taken at the source's
    // connection index.
    if (mux >= 0 && connection >= 0) {
        state.muteOrSelect = device_->read({destination, -1, mux}).value(connection);
        state.select = 1;
        caption_ = QStringLiteral("Selecionar");
    } else if (const int m = line->find(ControlKind::Mute); m >= 0) {
        state.muteOrSelect = device_->read({destination, connection, m}).value(0);
        state.muteDisabled = line->controls[m].disabled;
        caption_ = QStringLiteral("Sem áudio");
    }
    // The caption only changes in the branches above, so a line with neither control keeps the
    // previous caption.
    selectFlag_ = state.select;
    return state;
}

bool TAudioMixer::WriteVolume(int destination, int connection, int muteOrSelect, int right, int left)
{
    const MixerLine *line = lineAt(destination, connection);
    if (!line || !device_)
        return false;
    const MixerLine &dest = destinations_[destination].line;
    const int mux = dest.find(ControlKind::Multiplexer);
    // muteOrSelect -1 leaves selection and mute unchanged.
    if (connection >= 0 && muteOrSelect != -1 && mux >= 0) {
        // Only this source's item is set; a state with none set is refused
        // by the mixer, which then keeps its selection.
        QList<int> items(dest.controls[mux].items.size(), 0);
        if (connection < items.size())
            items[connection] = muteOrSelect;
        device_->write({destination, -1, mux}, items);
    }
    // Left -1 keeps the volume; on a stereo control, right -1 copies left.
    if (const int v = line->find(ControlKind::Volume); v >= 0 && !line->controls[v].disabled && left != -1) {
        QList<int> values{left};
        if (line->controls[v].channels == 2)
            values.append(right == -1 ? left : right);
        device_->write({destination, connection, v}, values);
    }
    // The mute value goes to every channel; a source with both a multiplexer item and its own mute
    // gets both written.
    if (const int m = line->find(ControlKind::Mute); m >= 0 && !line->controls[m].disabled && muteOrSelect != -1)
        device_->write({destination, connection, m}, QList<int>(line->controls[m].channels, muteOrSelect));
    // Sent, and true returned, even when the device writes fail, since their results are ignored.
    emit OnControlChange(mixerId_, destination);
    return true;
}

bool TAudioMixer::writeSwitch(const ControlAddress &at, int value)
{
    const MixerLine *line = lineAt(at.destination, at.connection);
    if (!line || !device_ || at.control < 0 || at.control >= line->controls.size())
        return false;
    return device_->write(at, QList<int>(line->controls[at.control].channels, value));
}

} // namespace tivor::recording
