/*
 * Runs a capture thread that reads 16 kHz frames, builds an interleaved stereo stream, hands each
 * read to the recorders under a mutex, and feeds a StreamAnalyzer whose per-channel reports are
 * bundled and queued to the owner's thread. There, deliver passes each report to the decoders and
 * views whose channel matches. Stop and close end the thread through a shared stop flag and an
 * interrupted read.
 */
#include "twaveexctrl.h"

#include "logging.h"
#include "streamanalyzer.h"
#include "tphonetonedecoder.h"
#include "tspectrumview.h"

#include <array>
#include <mutex>

namespace tivor::controls {

// One block of both channels, from the capture thread to the owner's.
struct CaptureBlock {
    struct Channel {
        BlockReport report;
        std::vector<int16_t> samples;
    };
    // Slot c holds channel c's report and a copy of its 8 kHz samples.
    std::array<Channel, 2> channels;
};

// The recorders attached, shared with the capture thread.
struct TWaveExCtrl::Recorders {
    std::mutex mutex;
    // This list is reached through a shared_ptr that the capture thread also holds, so it stays
    // valid for as long as the thread runs.
    std::vector<std::shared_ptr<RecorderFeed>> feeds;
};

namespace {

struct ChannelSetup {
    // This is a copy of one decoder's settings and tones, captured by value into the thread, so
    // later changes to the decoder never reach a running analyzer.
    AnalyzerSettings settings;
    std::vector<ToneRegistration> tones;
};

} // namespace

TWaveExCtrl::TWaveExCtrl(std::shared_ptr<AudioDevices> devices, QObject *parent)
    : QObject(parent), devices_(std::move(devices)), recorders_(std::make_shared<Recorders>())
{
}

TWaveExCtrl::~TWaveExCtrl()
{
    Stop();
    close();
}

void TWaveExCtrl::addRecorder(std::shared_ptr<RecorderFeed> recorder)
{
    const std::lock_guard lock(recorders_->mutex);
    recorders_->feeds.push_back(std::move(recorder));
}

void TWaveExCtrl::removeRecorder(const std::shared_ptr<RecorderFeed> &recorder)
{
    bool none = false;
    {
        const std::lock_guard lock(recorders_->mutex);
        // The capture thread writes only while holding this lock, so once this returns the removed
        // feed gets no further writes.
        std::erase(recorders_->feeds, recorder);
        none = recorders_->feeds.empty();
    }
    // Stopped meanwhile: the last recorder closes the card.
    if (none && !running_)
        close();
}

int TWaveExCtrl::WaveInDeviceID() const
{
    return devices_->indexOf(WaveInDevice);
}

void TWaveExCtrl::attach(TPhoneToneDecoder *decoder)
{
    if (!decoders_.contains(decoder))
        decoders_.append(decoder);
}

void TWaveExCtrl::detach(TPhoneToneDecoder *decoder)
{
    decoders_.removeAll(decoder);
}

void TWaveExCtrl::attach(TSpectrumView *view)
{
    if (!views_.contains(view))
        views_.append(view);
}

void TWaveExCtrl::detach(TSpectrumView *view)
{
    views_.removeAll(view);
}

bool TWaveExCtrl::Start(int)
{
    if (running_)
        return true;
    // Still streaming to a recorder: the same card resumes its events.
    if (thread_ && openedDevice_ == WaveInDevice && openedFormat_ == format_) {
        // Only running_ changes here: the thread kept streaming to the recorders, and its analyzer
        // keeps the settings and tones fixed when it was started.
        running_ = true;
        return true;
    }
    // This drops a thread left streaming for recorders on another device or format before the card
    // is reopened.
    close();
    busy_ = true;
    lastError_.clear();
    const bool oneLine = format_ == kOneLine;
    std::shared_ptr<AudioInput> input = devices_->open(WaveInDevice, oneLine ? 1 : 2, &lastError_);
    if (!input) {
        busy_ = false;
        qCWarning(lcControls) << "cannot open" << WaveInDevice << lastError_;
        return false;
    }

    // What each channel's decoder asks for, fixed for this run.
    std::array<ChannelSetup, 2> setup;
    // Channel c takes the first attached decoder whose DecodeChannel equals c. With none, all
    // three analyses stay off and no tones are registered.
    for (int c = 0; c < 2; ++c) {
        setup[c].settings = {false, false, false};
        for (const auto &decoder : decoders_) {
            if (decoder && decoder->DecodeChannel == c) {
                setup[c].settings = {decoder->MonitorDTMF, decoder->MonitorCallerID, decoder->MonitorCustomTone};
                setup[c].tones = decoder->customTones();
                break;
            }
        }
    }

    input_ = input;
    stop_ = std::make_shared<std::atomic<bool>>(false);
    // A RecordBufferLength of zero or less falls back to 2048, which gives 512 analysis frames per
    // block, read as 1024 capture frames.
    const int blockFrames = blockFramesFor(RecordBufferLength > 0 ? RecordBufferLength : 2048);
    QPointer<TWaveExCtrl> self(this);
    auto stop = stop_;
    auto recorders = recorders_;
    // One read per analysed block: the reports cannot come sooner, and
    // each wake-up of the capture thread costs more than a block's
    // arithmetic.
    const int readFrames = blockFrames * (kCaptureRate / kAnalysisRate);
    // The lambda touches no member of the control. It reaches the control only through queued
    // calls that check self first.
    thread_ = QThread::create([self, input, stop, recorders, setup, blockFrames, readFrames, oneLine] {
        StreamAnalyzer analyzer(2, blockFrames);
        for (int c = 0; c < 2; ++c) {
            analyzer.line(c).setSettings(setup[c].settings);
            for (const ToneRegistration &tone : setup[c].tones)
                analyzer.line(c).tones().add(tone);
        }
        const int in = input->channels();
        std::vector<int16_t> raw(static_cast<std::size_t>(readFrames * in));
        std::vector<int16_t> stereo(static_cast<std::size_t>(readFrames * 2));
        auto block = std::make_shared<CaptureBlock>();
        QString error;
        while (!*stop) {
            const int n = input->read(raw.data(), readFrames, &error);
            if (n <= 0)
                break;
            for (int i = 0; i < n; ++i) {
                // One line: the mono signal (or the left channel) on both.
                const int16_t left = raw[static_cast<std::size_t>(i * in)];
                const int16_t right = in == 2 ? raw[static_cast<std::size_t>(i * in + 1)] : left;
                stereo[static_cast<std::size_t>(2 * i)] = left;
                stereo[static_cast<std::size_t>(2 * i + 1)] = oneLine ? left : right;
            }
            {
                // Recorders get every read, even after Stop has cleared running_.
                const std::lock_guard lock(recorders->mutex);
                for (const auto &feed : recorders->feeds)
                    feed->write(std::span<const int16_t>(stereo.data(), static_cast<std::size_t>(n * 2)));
            }
            analyzer.feed(stereo.data(), n, [&](int c, const BlockReport &report, std::span<const int16_t> samples) {
                block->channels[static_cast<std::size_t>(c)].report = report;
                block->channels[static_cast<std::size_t>(c)].samples.assign(samples.begin(), samples.end());
                // The pair is posted once channel 1 is filled, the last of feed's two calls for
                // each block.
                if (c == 1) {
                    QMetaObject::invokeMethod(self, [self, block] {
                        if (self)
                            self->deliver(block);
                    }, Qt::QueuedConnection);
                    // A new block is needed each time, because the queued lambda still shares the
                    // one just posted.
                    block = std::make_shared<CaptureBlock>();
                }
            });
        }
        // After a stop request, close is already waiting on this thread, so only an ended stream
        // or a device error is reported back.
        if (!*stop) {
            QMetaObject::invokeMethod(self, [self, error] {
                if (self)
                    self->finished(error);
            }, Qt::QueuedConnection);
        }
    });
    thread_->start();
    openedDevice_ = WaveInDevice;
    openedFormat_ = format_;
    running_ = true;
    busy_ = false;
    return true;
}

void TWaveExCtrl::Stop()
{
    bool recording = false;
    {
        const std::lock_guard lock(recorders_->mutex);
        // Only the recorder list decides whether the card closes. Decoders and views are cut off
        // by running_ alone.
        recording = !recorders_->feeds.empty();
    }
    if (!recording)
        close();
    endRun();
}

// The owner hears once that capture stopped.
void TWaveExCtrl::endRun()
{
    // When Stop and finished both run, only the first one emits OnRecordDone.
    const bool wasRunning = running_;
    running_ = false;
    if (wasRunning)
        emit OnRecordDone();
}

void TWaveExCtrl::close()
{
    if (!thread_)
        return;
    busy_ = true;
    *stop_ = true;
    input_->interrupt();
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    input_.reset();
    busy_ = false;
}

void TWaveExCtrl::finished(const QString &error)
{
    if (!error.isEmpty()) {
        lastError_ = error;
        qCWarning(lcControls) << WaveInDevice << "stopped:" << error;
    }
    // The card is gone or its stream ended: recorders get no more either.
    close();
    endRun();
}

void TWaveExCtrl::deliver(const std::shared_ptr<CaptureBlock> &block)
{
    // Blocks already queued when Stop cleared running_ are dropped here.
    if (!running_)
        return;
    for (int c : {1, 0}) {
        const CaptureBlock::Channel &channel = block->channels[static_cast<std::size_t>(c)];
        const BlockReport &r = channel.report;
        // Masking to 31 bits keeps the position a non-negative int; for example, 0x80000005
        // becomes 5.
        const int position = static_cast<int>(r.position & 0x7FFFFFFF);
        for (const auto &decoder : decoders_) {
            if (decoder && decoder->DecodeChannel == c)
                decoder->deliverSpectrum(r.frequencies.first, r.frequencies.second);
        }
        for (const auto &view : views_) {
            if (view && view->Channel == c)
                view->deliverPeak(r.levelDb, channel.samples);
        }
        for (const auto &decoder : decoders_) {
            if (!decoder || decoder->DecodeChannel != c)
                continue;
            for (char key : r.keys)
                decoder->deliverDtmf(key, position);
            for (const CallerId &id : r.callerIds)
                decoder->deliverCallerId(QString::fromLatin1(id.name), QString::fromLatin1(id.callerNumber),
                                         QString::fromLatin1(id.calledNumber), QString::fromLatin1(id.dateTime),
                                         position);
            for (int tone : r.tones)
                decoder->deliverTone(tone, position);
        }
    }
}

} // namespace tivor::controls
