/*
 * Connects a level meter to at most one capture control and keeps the latest block's samples,
 * announcing each change so a drawing can follow.
 */
#include "tspectrumview.h"

#include "twaveexctrl.h"

namespace tivor::controls {

TSpectrumView::~TSpectrumView()
{
    setAudioSource(nullptr);
}

void TSpectrumView::setAudioSource(TWaveExCtrl *source)
{
    if (source_)
        source_->detach(this);
    source_ = source;
    if (source_)
        source_->attach(this);
}

void TSpectrumView::setLinesColor(unsigned color)
{
    color_ = color;
    emit linesColorChanged(color);
}

void TSpectrumView::Reset()
{
    samples_.clear();
    emit samplesChanged();
}

void TSpectrumView::deliverPeak(float levelDb, std::vector<int16_t> samples)
{
    // The samples are replaced before either signal fires, so handlers of OnPeak and
    // samplesChanged both see this block.
    samples_ = std::move(samples);
    emit OnPeak(levelDb);
    emit samplesChanged();
}

} // namespace tivor::controls
