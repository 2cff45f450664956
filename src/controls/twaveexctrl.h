// TWaveExCtrl: the capture control. It opens one sound device once, at
// 16 kHz 16-bit, on a capture thread of its own; the stream is decimated
// to 8 kHz and analysed for every attached decoder and view, and the
// results reach the owner's thread block by block, in order: for each
// channel (1, then 0) the decoder's OnSpectrumData, the view's OnPeak, then
// the keys, caller IDs and tones found in that block.
//
// Format 7: two lines, channel 1 = right, channel 0 = left. Format 6: one
// line; the card is opened mono when it can, else stereo taking the left
// channel, and that signal is both channel 1 and channel 0.
//
// States: Running (dispatch id 37) while capturing; Busy (dispatch id 36)
// while the device is opening or closing.
//
// Recorders take the 16 kHz stereo stream itself, on the capture thread.
// Stop detaches the decoders and views (OnRecordDone, Running false), but
// while a recorder is still attached the card goes on streaming to it; it
// closes when the last recorder leaves. A Start meanwhile on the same
// device resumes the decoders' events without reopening the card.
#pragma once

#include "audiodevice.h"

#include <QObject>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <memory>
#include <span>

namespace tivor::controls {

class TPhoneToneDecoder;
class TSpectrumView;
struct CaptureBlock;

// A recording chain's input: called on the capture thread with each read
// of interleaved stereo 16 kHz frames (channel 1, right, is the first line
// of the pair; in the one-line format both channels carry the line).
class RecorderFeed {
public:
    virtual ~RecorderFeed() = default;
    virtual void write(std::span<const int16_t> stereoFrames) = 0;
};

class TWaveExCtrl : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString WaveInDevice MEMBER WaveInDevice)
    Q_PROPERTY(int WaveOutDeviceID MEMBER WaveOutDeviceID)
    Q_PROPERTY(int RecordBufferLength MEMBER RecordBufferLength)
    Q_PROPERTY(int WaveInDeviceID READ WaveInDeviceID)

public:
    static constexpr const char *kClassId = "{118060C4-995A-4033-8045-C3645F160F55}";
    static constexpr int kOneLine = 6;
    static constexpr int kTwoLines = 7;

    explicit TWaveExCtrl(std::shared_ptr<AudioDevices> devices, QObject *parent = nullptr);
    ~TWaveExCtrl() override;

    QString WaveInDevice;
    int WaveOutDeviceID = -1;
    int RecordBufferLength = 2048;

    void setFormat(int format) { format_ = format; }
    int format() const { return format_; }

    // Opens WaveInDevice and starts capturing; false when it cannot.
    bool Start(int argument = 0);
    void Stop();
    bool isRunning() const { return running_; }  // dispatch id 37
    bool isBusy() const { return busy_; }        // dispatch id 36
    // Position of WaveInDevice in the device list, -1 when unknown.
    int WaveInDeviceID() const;
    QString lastError() const { return lastError_; }

    void attach(TPhoneToneDecoder *decoder);
    void detach(TPhoneToneDecoder *decoder);
    void attach(TSpectrumView *view);
    void detach(TSpectrumView *view);
    void addRecorder(std::shared_ptr<RecorderFeed> recorder);
    void removeRecorder(const std::shared_ptr<RecorderFeed> &recorder);
    // The card is open (capturing, or streaming to recorders only).
    bool isStreaming() const { return thread_ != nullptr; }

signals:
    void OnRecordDone();

private:
    struct Recorders;
    void deliver(const std::shared_ptr<CaptureBlock> &block);
    void finished(const QString &error);
    void close();
    void endRun();

    std::shared_ptr<AudioDevices> devices_;
    int format_ = kTwoLines;
    bool running_ = false;
    bool busy_ = false;
    QString lastError_;
    QList<QPointer<TPhoneToneDecoder>> decoders_;
    QList<QPointer<TSpectrumView>> views_;
    QThread *thread_ = nullptr;
    std::shared_ptr<std::atomic<bool>> stop_;
    std::shared_ptr<AudioInput> input_;
    QString openedDevice_;
    int openedFormat_ = 0;
    std::shared_ptr<Recorders> recorders_;
};

} // namespace tivor::controls
