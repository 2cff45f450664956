/*
 * Connects a decoder to at most one capture control and keeps each block's two strongest
 * frequencies, so a handler of OnSpectrumData reads that block's values.
 */
#include "tphonetonedecoder.h"

#include "logging.h"
#include "twaveexctrl.h"

namespace tivor::controls {

TPhoneToneDecoder::~TPhoneToneDecoder()
{
    setAudioSource(nullptr);
}

void TPhoneToneDecoder::setAudioSource(TWaveExCtrl *source)
{
    if (source_)
        source_->detach(this);
    source_ = source;
    if (source_)
        source_->attach(this);
}

void TPhoneToneDecoder::deliverSpectrum(double first, double second)
{
    first_ = first;
    second_ = second;
    // The frequencies are stored even when the signal is off, so GetSpectrumFrequencies stays
    // current.
    if (EnableSpectrumConversion)
        emit OnSpectrumData();
}

void TPhoneToneDecoder::AboutBox()
{
    qCInfo(lcControls) << "Tivorline tone decoder: DTMF, FSK caller ID (Bell 202, V.23), custom tones";
}

} // namespace tivor::controls
