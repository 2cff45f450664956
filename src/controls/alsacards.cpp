/*
 * Lists the ALSA cards that have a capture device and opens one for 16-bit capture through the
 * plughw layer. captureCards enumerates the cards and namedCards gives each a display name.
 * alsaCaptureCards and AlsaCards::open both rebuild that mapping from scratch, so a name resolves
 * against the cards present at the moment of the call. AlsaInput owns the opened PCM handle and
 * reads it in a loop that an interrupt from another thread ends within one wait period.
 */
#include "alsacards.h"

#include "logging.h"
#include "streamanalyzer.h"
#include "virtualcards.h"

#include "platform/folders.h"

#include <alsa/asoundlib.h>

#include <QHash>
#include <QRegularExpression>

#include <atomic>

namespace tivor::controls {
namespace {

struct Card {
    int index;
    QString id;       // ALSA's card id, e.g. "CODEC"
    QString name;     // product name
    QString longName; // with the bus position
};

QList<Card> captureCards()
{
    QList<Card> cards;
    int index = -1;
    // snd_card_next starts from -1 and yields -1 after the last card; the guard caps the walk at
    // 64 cards.
    for (int guard = 0; guard < 64 && snd_card_next(&index) == 0 && index >= 0; ++guard) {
        snd_ctl_t *ctl = nullptr;
        const QByteArray hw = "hw:" + QByteArray::number(index);
        // A card whose control interface cannot be opened is skipped rather than failing the whole
        // list.
        if (snd_ctl_open(&ctl, hw.constData(), 0) < 0)
            continue;
        snd_ctl_card_info_t *info = nullptr;
        snd_ctl_card_info_alloca(&info);
        bool capture = false;
        if (snd_ctl_card_info(ctl, info) == 0) {
            int device = -1;
            // Walks the card's PCM devices and stops at the first one that answers for the capture
            // direction. Cards with playback only are left out.
            while (!capture && snd_ctl_pcm_next_device(ctl, &device) == 0 && device >= 0) {
                snd_pcm_info_t *pcm = nullptr;
                snd_pcm_info_alloca(&pcm);
                snd_pcm_info_set_device(pcm, static_cast<unsigned>(device));
                snd_pcm_info_set_stream(pcm, SND_PCM_STREAM_CAPTURE);
                capture = snd_ctl_pcm_info(ctl, pcm) == 0;
            }
            if (capture)
                cards.append({index, QString::fromLocal8Bit(snd_ctl_card_info_get_id(info)),
                              QString::fromLocal8Bit(snd_ctl_card_info_get_name(info)),
                              QString::fromLocal8Bit(snd_ctl_card_info_get_longname(info))});
        }
        snd_ctl_close(ctl);
    }
    return cards;
}

// "... at usb-0000:00:14.0-2.1, full speed" -> "2.1"
QString port(const Card &card)
{
    static const QRegularExpression usb(QStringLiteral("usb-[^ ,]*-([0-9.]+)"));
    const auto m = usb.match(card.longName);
    // A card that is not on USB is told apart by its ALSA card number instead.
    return m.hasMatch() ? m.captured(1) : QString::number(card.index);
}

QHash<QString, int> namedCards(const QList<Card> &cards)
{
    QHash<QString, int> count;
    for (const Card &c : cards)
        ++count[c.name];
    QHash<QString, int> byName;
    for (int i = 0; i < cards.size(); ++i) {
        const Card &c = cards[i];
        // Example: two cards named USB Audio CODEC on ports 2.1 and 2.2 become "2.1 USB Audio
        // CODEC" and "2.2 USB Audio CODEC", while a unique name is kept bare. If two cards still
        // produce the same key, insert keeps the later card.
        byName.insert(count[c.name] > 1 ? port(c) + u' ' + c.name : c.name, i);
    }
    return byName;
}

class AlsaInput final : public AudioInput {
public:
    AlsaInput(snd_pcm_t *pcm, int channels) : pcm_(pcm), channels_(channels) {}
    ~AlsaInput() override { snd_pcm_close(pcm_); }
    int channels() const override { return channels_; }

    int read(int16_t *frames, int maxFrames, QString *error) override
    {
        while (!interrupted_) {
            // Waits at most 100 ms, so interrupted_ is checked again at least that often; a result
            // of 0 means the wait timed out.
            const int ready = snd_pcm_wait(pcm_, 100);
            if (ready == 0)
                continue;
            // The handle was opened non-blocking, so readi returns what is there or -EAGAIN rather
            // than stalling past an interrupt.
            const snd_pcm_sframes_t got = snd_pcm_readi(pcm_, frames, static_cast<snd_pcm_uframes_t>(maxFrames));
            if (got > 0)
                return static_cast<int>(got);
            if (got == -EAGAIN)
                continue;
            // An overrun is recovered; a card that vanished is an error.
            const int rc = got < 0 ? static_cast<int>(got) : ready;
            // snd_pcm_recover is asked to recover silently. Only when it fails does the read end
            // with -1 and the ALSA message.
            if (rc < 0 && snd_pcm_recover(pcm_, rc, 1) < 0) {
                *error = QString::fromLocal8Bit(snd_strerror(rc));
                return -1;
            }
        }
        // After an interrupt the read reports 0, the same value as an ended stream.
        return 0;
    }
    void interrupt() override { interrupted_ = true; }

private:
    snd_pcm_t *pcm_;
    int channels_;
    std::atomic<bool> interrupted_{false};
};

} // namespace

QList<AlsaCardName> alsaCaptureCards()
{
    const QList<Card> cards = captureCards();
    const QHash<QString, int> byName = namedCards(cards);
    QList<AlsaCardName> list;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        list.append({cards[it.value()].index, cards[it.value()].id, it.key()});
    // In card order, so the list is stable.
    std::sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a.index < b.index; });
    return list;
}

QList<AudioDeviceInfo> AlsaCards::devices() const
{
    QList<AudioDeviceInfo> list;
    for (const AlsaCardName &card : alsaCaptureCards())
        list.append({card.name, 2});
    return list;
}

std::unique_ptr<AudioInput> AlsaCards::open(const QString &device, int channels, QString *error)
{
    // Cards are enumerated again, so the name is matched against the current hardware. error is
    // written without a null check, so callers must pass one.
    const QList<Card> cards = captureCards();
    const QHash<QString, int> byName = namedCards(cards);
    if (!byName.contains(device)) {
        *error = QStringLiteral("no sound card named \"%1\"").arg(device);
        return nullptr;
    }
    const Card &card = cards[byName.value(device)];
    // Opens device 0 of the card by its id, through plughw, so ALSA converts format, rate and
    // channels as needed.
    const QByteArray name = "plughw:CARD=" + card.id.toLocal8Bit() + ",DEV=0";
    snd_pcm_t *pcm = nullptr;
    int rc = snd_pcm_open(&pcm, name.constData(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
    if (rc == 0)
        rc = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED,
                                static_cast<unsigned>(channels), kCaptureRate, 1, 100'000);
    if (rc < 0) {
        // The handle exists when only set_params failed, so it is closed before the error is
        // reported.
        if (pcm)
            snd_pcm_close(pcm);
        *error = QStringLiteral("%1: %2").arg(device, QString::fromLocal8Bit(snd_strerror(rc)));
        return nullptr;
    }
    return std::make_unique<AlsaInput>(pcm, channels);
}

std::shared_ptr<AudioDevices> defaultAudioDevices()
{
    auto devices = std::make_shared<AudioDevices>();
    devices->add(std::make_shared<AlsaCards>());
    // The ALSA backend is added first, so its devices precede the virtual cards in the merged list
    // and win a name clash in AudioDevices::open.
    devices->add(std::make_shared<VirtualCards>(folders::programFolder() + QStringLiteral("VirtualCards.ini")));
    return devices;
}

} // namespace tivor::controls
