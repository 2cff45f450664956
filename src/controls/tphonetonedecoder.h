// TPhoneToneDecoder: one line's decoder. It takes one channel of a
// capture control's stream and reports DTMF keys, FSK caller IDs, the
// registered custom tones and, per block, that the block's spectrum is
// ready; GetSpectrumFrequencies then returns that block's two strongest
// frequencies (the snapshot of the block just reported, never a later
// one). Events arrive on the owner's thread.
#pragma once

#include "tonedetector.h"

#include <QObject>
#include <QPointer>

#include "twaveexctrl.h"
#include <QString>

#include <vector>

namespace tivor::controls {



// Accepted for compatibility and ignored: nothing here decodes TTY.
class TTYParameters {
public:
    void setParameter(int index, int value)
    {
        (void)index;
        (void)value;
    }
};

class TPhoneToneDecoder : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool EnableSpectrumConversion MEMBER EnableSpectrumConversion)
    Q_PROPERTY(bool MonitorDTMF MEMBER MonitorDTMF)
    Q_PROPERTY(bool MonitorCallerID MEMBER MonitorCallerID)
    Q_PROPERTY(bool MonitorCIDCW MEMBER MonitorCIDCW)
    Q_PROPERTY(bool MonitorCustomTone MEMBER MonitorCustomTone)
    Q_PROPERTY(bool MonitorTTY MEMBER MonitorTTY)
    Q_PROPERTY(bool MonitorMF MEMBER MonitorMF)
    Q_PROPERTY(bool MonitorSAME MEMBER MonitorSAME)
    Q_PROPERTY(int DecodeChannel MEMBER DecodeChannel)

public:
    static constexpr const char *kClassId = "{131FE04C-1D39-4205-AB75-5F9834E754A6}";

    using QObject::QObject;
    ~TPhoneToneDecoder() override;

    bool EnableSpectrumConversion = false;
    bool MonitorDTMF = false;
    bool MonitorCallerID = false;
    bool MonitorCIDCW = false;
    bool MonitorCustomTone = false;
    bool MonitorTTY = false;
    bool MonitorMF = false;
    bool MonitorSAME = false;
    int DecodeChannel = 1;

    void setAudioSource(TWaveExCtrl *source);
    TWaveExCtrl *audioSource() const { return source_; }

    void ClearCustomTones() { tones_.clear(); }
    void AddCustomTone(int id, int a2, int a3, float level, int a5, int a6, int a7, int a8, int a9)
    {
        tones_.push_back({id, a2, a3, level, a5, a6, a7, a8, a9});
    }
    const std::vector<ToneRegistration> &customTones() const { return tones_; }
    TTYParameters &TTYParameter() { return tty_; }
    void GetSpectrumFrequencies(double &first, double &second) const
    {
        first = first_;
        second = second_;
    }
    void AboutBox();

    // Called by the capture control, on the owner's thread, block by block.
    void deliverSpectrum(double first, double second);
    void deliverDtmf(int key, int position) { emit OnDTMF(key, position); }
    void deliverCallerId(const QString &name, const QString &number, const QString &called,
                         const QString &dateTime, int position)
    {
        emit OnCallerID(name, number, called, dateTime, position);
    }
    void deliverTone(int id, int position) { emit OnToneDetected(id, position); }

signals:
    void OnDTMF(int Key, int Position);
    void OnCallerID(const QString &Name, const QString &CallerNumber, const QString &CalledNumber,
                    const QString &DateTime, int Position);
    void OnToneDetected(int AppSpecific, int Position);
    void OnSpectrumData();

private:
    QPointer<TWaveExCtrl> source_;
    std::vector<ToneRegistration> tones_;
    TTYParameters tty_;
    double first_ = 0;
    double second_ = 0;
};

} // namespace tivor::controls
