// TSpectrumView: one line's level meter. Once per block of its channel it
// reports OnPeak, the block's peak level in dB below full scale; it also
// keeps the block's samples and its colour for SpectrumWidget to draw.
#pragma once

#include <QObject>
#include <QPointer>

#include "twaveexctrl.h"

#include <cstdint>
#include <vector>

namespace tivor::controls {



class TSpectrumView : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Channel MEMBER Channel)
    Q_PROPERTY(unsigned LinesColor READ LinesColor WRITE setLinesColor NOTIFY linesColorChanged)

public:
    static constexpr const char *kClassId = "{131FE04C-1D39-4205-AB75-5F9834E754A8}";

    using QObject::QObject;
    ~TSpectrumView() override;

    int Channel = 1;

    void setAudioSource(TWaveExCtrl *source);
    TWaveExCtrl *audioSource() const { return source_; }

    // A colour in blue-green-red byte order ($FFFF00 is aqua).
    unsigned LinesColor() const { return color_; }
    void setLinesColor(unsigned color);
    // Clears the drawing.
    void Reset();

    const std::vector<int16_t> &samples() const { return samples_; }

    // Called by the capture control, on the owner's thread.
    void deliverPeak(float levelDb, std::vector<int16_t> samples);

signals:
    void OnPeak(float Value);
    void linesColorChanged(unsigned color);
    void samplesChanged();

private:
    QPointer<TWaveExCtrl> source_;
    unsigned color_ = 0xFFFF00;
    std::vector<int16_t> samples_;
};

} // namespace tivor::controls
