/*
 * Exposes an ALSA card's simple mixer elements as a mixer model with two destinations.
 * AlsaMixers::open attaches to the card, and AlsaMixerDevice records what each element offers.
 * mapAlsaElements then builds the recording and playback destinations, plus bindings keyed by
 * address. read and write look up the binding, find the element again by name and index, and
 * convert values. Volumes are 0..65535 per channel, mute is 1 when not capturing, and a
 * multiplexer is one flag per item. On/off controls are 1 or 0.
 */
#include "alsamixer.h"

#include "logging.h"

#include "controls/alsacards.h"

#include <alsa/asoundlib.h>

#include <cmath>

namespace tivor::recording {

QString addressKey(const ControlAddress &at)
{
    // The connection is -1 for a destination's own line. Address {0, -1, 1} gives "0/-1/1".
    return QStringLiteral("%1/%2/%3").arg(at.destination).arg(at.connection).arg(at.control);
}

AlsaMapping mapAlsaElements(const QList<AlsaElement> &elements)
{
    AlsaMapping map;
    // Each caller passes the control's index before appending it, so the key matches the position
    // the control takes.
    auto bind = [&map](int d, int c, int i, const AlsaElement &e, AlsaBinding::Kind kind) {
        map.bindings.insert(addressKey({d, c, i}), {e.name, e.index, kind});
    };
    const AlsaElement *capture = nullptr;
    const AlsaElement *source = nullptr;
    for (const AlsaElement &e : elements) {
        // The first element named "Capture" in any case, with a capture volume or switch, becomes
        // the recording line's own control. The first capture enumeration with a name containing
        // "Source" and at least one item becomes the multiplexer.
        if (!capture && e.name.compare(u"Capture", Qt::CaseInsensitive) == 0 && (e.captureVolume || e.captureSwitch))
            capture = &e;
        if (!source && e.captureEnum && e.name.contains(u"Source", Qt::CaseInsensitive) && !e.enumItems.isEmpty())
            source = &e;
    }
    auto isBoost = [](const AlsaElement &e) { return e.name.contains(u"Boost", Qt::CaseInsensitive); };

    MixerDestination recording;
    recording.line.name = QStringLiteral("Captura");
    recording.line.waveIn = true;
    // The recording line's controls are Volume, Mudo and the multiplexer, each only when present,
    // so their indices shift. With a switch-only Capture element, Mudo is 0 and the multiplexer 1.
    if (capture && capture->captureVolume) {
        bind(0, -1, static_cast<int>(recording.line.controls.size()), *capture, AlsaBinding::Kind::CaptureVolume);
        recording.line.controls.append({QStringLiteral("Volume"), ControlKind::Volume, capture->channels});
    }
    if (capture && capture->captureSwitch) {
        bind(0, -1, static_cast<int>(recording.line.controls.size()), *capture, AlsaBinding::Kind::CaptureSwitchAsMute);
        recording.line.controls.append({QStringLiteral("Mudo"), ControlKind::Mute, capture->channels});
    }
    if (source) {
        bind(0, -1, static_cast<int>(recording.line.controls.size()), *source, AlsaBinding::Kind::CaptureEnum);
        recording.line.controls.append({source->name, ControlKind::Multiplexer, 1, source->enumItems});
        // Each item becomes a connection in item order, so connection i is item i. Its volume
        // comes from the first non-Boost element with a capture volume whose name equals the item,
        // ignoring case. An item with no match gets no controls and 2 channels.
        for (const QString &item : source->enumItems) {
            MixerLine line{item, false, 2, {}};
            for (const AlsaElement &e : elements) {
                if (e.captureVolume && !isBoost(e) && e.name.compare(item, Qt::CaseInsensitive) == 0) {
                    // The control index is 0 because the item's line has no controls yet.
                    bind(0, static_cast<int>(recording.connections.size()), 0, e, AlsaBinding::Kind::CaptureVolume);
                    line.controls.append({QStringLiteral("Volume"), ControlKind::Volume, e.channels});
                    line.channels = e.channels;
                    break;
                }
            }
            recording.connections.append(line);
        }
    } else {
        // Without a source selector, every other capture element becomes its own connection, with
        // Volume then Mudo. The Capture element, Boost elements and enumerations are left out.
        for (const AlsaElement &e : elements) {
            if (&e == capture || isBoost(e) || !(e.captureVolume || e.captureSwitch) || e.captureEnum)
                continue;
            const int c = static_cast<int>(recording.connections.size());
            MixerLine line{e.name, false, e.channels, {}};
            if (e.captureVolume) {
                bind(0, c, static_cast<int>(line.controls.size()), e, AlsaBinding::Kind::CaptureVolume);
                line.controls.append({QStringLiteral("Volume"), ControlKind::Volume, e.channels});
            }
            if (e.captureSwitch) {
                bind(0, c, static_cast<int>(line.controls.size()), e, AlsaBinding::Kind::CaptureSwitchAsMute);
                line.controls.append({QStringLiteral("Mudo"), ControlKind::Mute, e.channels});
            }
            recording.connections.append(line);
        }
    }
    map.destinations.append(recording);

    MixerDestination playback;
    playback.line.name = QStringLiteral("Reprodução");
    for (const AlsaElement &e : elements) {
        // The index is taken before the branches, so it is the position of the control this
        // element may add.
        const int i = static_cast<int>(playback.line.controls.size());
        // A playback-volume Master becomes Volume. Boost elements become on/off gain switches, and
        // switch-only elements other than Capture become on/off switches. Other elements are left
        // out of playback.
        if (e.name.compare(u"Master", Qt::CaseInsensitive) == 0 && e.playbackVolume) {
            bind(1, -1, i, e, AlsaBinding::Kind::PlaybackVolume);
            playback.line.controls.append({QStringLiteral("Volume"), ControlKind::Volume, e.channels});
        } else if (isBoost(e) && (e.captureVolume || e.playbackVolume)) {
            bind(1, -1, i, e, AlsaBinding::Kind::BoostGain);
            playback.line.controls.append({e.name, ControlKind::OnOff, 1});
        } else if ((e.captureSwitch || e.playbackSwitch) && !e.captureVolume && !e.playbackVolume && &e != capture) {
            bind(1, -1, i, e, AlsaBinding::Kind::Switch);
            playback.line.controls.append({e.name, ControlKind::OnOff, 1});
        }
    }
    map.destinations.append(playback);
    return map;
}

namespace {

// The element's volume range on its capture or playback side.
void volumeRange(snd_mixer_elem_t *e, bool captureSide, long *min, long *max)
{
    // Picks the range of the side the binding works on, since the two sides can have different
    // ranges.
    captureSide ? snd_mixer_selem_get_capture_volume_range(e, min, max)
                : snd_mixer_selem_get_playback_volume_range(e, min, max);
}

class AlsaMixerDevice final : public MixerDevice {
public:
    // Elements are read once. The mapping and bindings stay fixed for the device's lifetime.
    AlsaMixerDevice(snd_mixer_t *mixer, QString name) : mixer_(mixer), name_(std::move(name))
    {
        QList<AlsaElement> elements;
        for (snd_mixer_elem_t *e = snd_mixer_first_elem(mixer_); e; e = snd_mixer_elem_next(e)) {
            // Inactive elements are skipped, so they never appear in the model.
            if (!snd_mixer_selem_is_active(e))
                continue;
            AlsaElement d;
            d.name = QString::fromLocal8Bit(snd_mixer_selem_get_name(e));
            d.index = static_cast<int>(snd_mixer_selem_get_index(e));
            d.captureVolume = snd_mixer_selem_has_capture_volume(e);
            d.captureSwitch = snd_mixer_selem_has_capture_switch(e);
            d.playbackVolume = snd_mixer_selem_has_playback_volume(e);
            d.playbackSwitch = snd_mixer_selem_has_playback_switch(e);
            // An enumerated element without a playback volume is also treated as a capture
            // enumeration.
            d.captureEnum = snd_mixer_selem_is_enum_capture(e) || (snd_mixer_selem_is_enumerated(e) && !d.playbackVolume);
            if (snd_mixer_selem_is_enumerated(e)) {
                const int items = snd_mixer_selem_get_enum_items(e);
                // At most 64 item names are read. Each name is cut to 63 characters, and the
                // zeroed buffer keeps it terminated.
                for (int i = 0; i < items && i < 64; ++i) {
                    char buffer[64] = {};
                    snd_mixer_selem_get_enum_item_name(e, static_cast<unsigned>(i), sizeof buffer, buffer);
                    d.enumItems.append(QString::fromLocal8Bit(buffer));
                }
            }
            // The channel count is 1 for mono and 2 otherwise. The capture side decides for any
            // element with capture controls.
            d.channels = (d.captureVolume || d.captureSwitch) ? (snd_mixer_selem_is_capture_mono(e) ? 1 : 2)
                                                             : (snd_mixer_selem_is_playback_mono(e) ? 1 : 2);
            elements.append(d);
        }
        mapping_ = mapAlsaElements(elements);
    }
    // The device owns the mixer handle from open and closes it here.
    ~AlsaMixerDevice() override { snd_mixer_close(mixer_); }

    QString productName() const override { return name_; }
    QList<MixerDestination> destinations() const override { return mapping_.destinations; }

    QList<int> read(const ControlAddress &at) const override
    {
        snd_mixer_elem_t *e = nullptr;
        const AlsaBinding *b = binding(at, &e);
        if (!b)
            return {};
        long min = 0, max = 0;
        QList<int> values;
        const snd_mixer_selem_channel_id_t channels[] = {SND_MIXER_SCHN_FRONT_LEFT, SND_MIXER_SCHN_FRONT_RIGHT};
        switch (b->kind) {
        case AlsaBinding::Kind::CaptureVolume:
        case AlsaBinding::Kind::PlaybackVolume: {
            const bool captureSide = b->kind == AlsaBinding::Kind::CaptureVolume;
            volumeRange(e, captureSide, &min, &max);
            // channelsOf is clamped to 1..2, so c only ever indexes the two-entry channel array.
            for (int c = 0; c < channelsOf(at); ++c) {
                long v = 0;
                captureSide ? snd_mixer_selem_get_capture_volume(e, channels[c], &v)
                            : snd_mixer_selem_get_playback_volume(e, channels[c], &v);
                // Scales the value into 0..65535. With min 0, max 63 and v 31: 31*65535/63 =
                // 32247. An empty range reads as 0.
                values.append(max > min ? static_cast<int>((v - min) * 65535 / (max - min)) : 0);
            }
            break;
        }
        case AlsaBinding::Kind::CaptureSwitchAsMute:
            for (int c = 0; c < channelsOf(at); ++c) {
                int on = 0;
                snd_mixer_selem_get_capture_switch(e, channels[c], &on);
                // The switch is inverted into a mute flag: capturing reads as 0.
                values.append(on ? 0 : 1);
            }
            break;
        case AlsaBinding::Kind::CaptureEnum: {
            unsigned item = 0;
            // The selection is read from the left channel only. Three items with item 1 selected
            // give {0, 1, 0}.
            snd_mixer_selem_get_enum_item(e, SND_MIXER_SCHN_FRONT_LEFT, &item);
            const int count = snd_mixer_selem_get_enum_items(e);
            for (int i = 0; i < count; ++i)
                values.append(static_cast<unsigned>(i) == item ? 1 : 0);
            break;
        }
        case AlsaBinding::Kind::Switch: {
            int on = 0;
            // The capture switch is used when the element has one, otherwise the playback switch,
            // from the left channel only.
            snd_mixer_selem_has_capture_switch(e) ? snd_mixer_selem_get_capture_switch(e, SND_MIXER_SCHN_FRONT_LEFT, &on)
                                                  : snd_mixer_selem_get_playback_switch(e, SND_MIXER_SCHN_FRONT_LEFT, &on);
            values.append(on ? 1 : 0);
            break;
        }
        case AlsaBinding::Kind::BoostGain: {
            long v = 0;
            const bool captureSide = snd_mixer_selem_has_capture_volume(e);
            volumeRange(e, captureSide, &min, &max);
            captureSide ? snd_mixer_selem_get_capture_volume(e, SND_MIXER_SCHN_FRONT_LEFT, &v)
                        : snd_mixer_selem_get_playback_volume(e, SND_MIXER_SCHN_FRONT_LEFT, &v);
            // Boost reads as on whenever the gain is above its minimum.
            values.append(v > min ? 1 : 0);
            break;
        }
        }
        return values;
    }

    bool write(const ControlAddress &at, const QList<int> &values) override
    {
        snd_mixer_elem_t *e = nullptr;
        const AlsaBinding *b = binding(at, &e);
        // An unknown address, an element no longer found, or an empty value list all give false.
        if (!b || values.isEmpty())
            return false;
        const snd_mixer_selem_channel_id_t channels[] = {SND_MIXER_SCHN_FRONT_LEFT, SND_MIXER_SCHN_FRONT_RIGHT};
        long min = 0, max = 0;
        int rc = 0;
        switch (b->kind) {
        case AlsaBinding::Kind::CaptureVolume:
        case AlsaBinding::Kind::PlaybackVolume: {
            const bool captureSide = b->kind == AlsaBinding::Kind::CaptureVolume;
            volumeRange(e, captureSide, &min, &max);
            // At most two values are used, in channel order, so a single value sets only the left
            // channel.
            for (int c = 0; c < values.size() && c < 2; ++c) {
                // Values are clamped, then scaled back. With min 0 and max 63, 32768 gives
                // 63*32768/65535 = 31.
                const long v = min + (max - min) * std::clamp(values[c], 0, 65535) / 65535;
                // Error codes are ORed, so a failure on either channel makes the result false.
                rc |= captureSide ? snd_mixer_selem_set_capture_volume(e, channels[c], v)
                                  : snd_mixer_selem_set_playback_volume(e, channels[c], v);
            }
            break;
        }
        case AlsaBinding::Kind::CaptureSwitchAsMute:
            // Mute 1 turns the capture switch off on all channels.
            rc = snd_mixer_selem_set_capture_switch_all(e, values.first() ? 0 : 1);
            break;
        case AlsaBinding::Kind::CaptureEnum: {
            // The first position holding 1 is selected: {0, 0, 1} selects item 2.
            const int item = static_cast<int>(values.indexOf(1));
            if (item < 0)
                return false; // an enumeration always holds one item
            rc = snd_mixer_selem_set_enum_item(e, SND_MIXER_SCHN_FRONT_LEFT, static_cast<unsigned>(item));
            break;
        }
        case AlsaBinding::Kind::Switch:
            rc = snd_mixer_selem_has_capture_switch(e) ? snd_mixer_selem_set_capture_switch_all(e, values.first() != 0)
                                                       : snd_mixer_selem_set_playback_switch_all(e, values.first() != 0);
            break;
        case AlsaBinding::Kind::BoostGain: {
            const bool captureSide = snd_mixer_selem_has_capture_volume(e);
            volumeRange(e, captureSide, &min, &max);
            // On sets the maximum gain and off the minimum, on all channels.
            const long v = values.first() ? max : min;
            rc = captureSide ? snd_mixer_selem_set_capture_volume_all(e, v) : snd_mixer_selem_set_playback_volume_all(e, v);
            break;
        }
        }
        // ALSA returns 0 on success and a negative code on error.
        return rc == 0;
    }

private:
    // The element is looked up again by name and index on every call. A binding whose element
    // cannot be found yields null, like an unknown address.
    const AlsaBinding *binding(const ControlAddress &at, snd_mixer_elem_t **element) const
    {
        const auto it = mapping_.bindings.constFind(addressKey(at));
        if (it == mapping_.bindings.cend())
            return nullptr;
        snd_mixer_selem_id_t *id = nullptr;
        // The id is allocated on the stack and lives until this method returns.
        snd_mixer_selem_id_alloca(&id);
        snd_mixer_selem_id_set_name(id, it->element.toLocal8Bit().constData());
        snd_mixer_selem_id_set_index(id, static_cast<unsigned>(it->index));
        *element = snd_mixer_find_selem(mixer_, id);
        return *element ? &*it : nullptr;
    }

    int channelsOf(const ControlAddress &at) const
    {
        // This assumes the address is valid. It is only called after binding found the key, which
        // exists only for addresses that mapAlsaElements created.
        const MixerDestination &d = mapping_.destinations[at.destination];
        const MixerLine &line = at.connection < 0 ? d.line : d.connections[at.connection];
        return std::clamp(line.controls[at.control].channels, 1, 2);
    }

    snd_mixer_t *mixer_;
    QString name_;
    AlsaMapping mapping_;
};

} // namespace

int AlsaMixers::deviceCount() const
{
    // Device indices are positions in the capture card list, not ALSA card numbers.
    return static_cast<int>(controls::alsaCaptureCards().size());
}

std::unique_ptr<MixerDevice> AlsaMixers::open(int index)
{
    const auto cards = controls::alsaCaptureCards();
    if (index < 0 || index >= cards.size())
        return nullptr;
    snd_mixer_t *mixer = nullptr;
    // The position is turned into the card's own ALSA number, e.g. "hw:1".
    const QByteArray hw = "hw:" + QByteArray::number(cards[index].index);
    if (snd_mixer_open(&mixer, 0) < 0)
        return nullptr;
    // Any failure after the open closes the handle before returning null.
    if (snd_mixer_attach(mixer, hw.constData()) < 0 || snd_mixer_selem_register(mixer, nullptr, nullptr) < 0
        || snd_mixer_load(mixer) < 0) {
        qCWarning(lcRecording) << "cannot open the mixer of" << cards[index].name;
        snd_mixer_close(mixer);
        return nullptr;
    }
    // The device takes over the handle and closes it when destroyed.
    return std::make_unique<AlsaMixerDevice>(mixer, cards[index].name);
}

QList<CaptureDeviceInfo> AlsaMixers::captureDevices() const
{
    QList<CaptureDeviceInfo> devices;
    for (const auto &card : controls::alsaCaptureCards()) {
        // The most channels the card's first capture device offers.
        int channels = 2;
        snd_pcm_t *pcm = nullptr;
        const QByteArray hw = "hw:" + QByteArray::number(card.index) + ",0";
        // Only the card's first capture device is probed. A non-blocking open returns at once when
        // the device is busy, keeping the default of 2.
        if (snd_pcm_open(&pcm, hw.constData(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) == 0) {
            snd_pcm_hw_params_t *params = nullptr;
            snd_pcm_hw_params_alloca(&params);
            unsigned max = 2;
            // The count stays 2 unless the hardware parameters report a maximum.
            if (snd_pcm_hw_params_any(pcm, params) == 0 && snd_pcm_hw_params_get_channels_max(params, &max) == 0)
                channels = static_cast<int>(max);
            snd_pcm_close(pcm);
        }
        devices.append({card.name, channels});
    }
    return devices;
}

} // namespace tivor::recording
