#include "dtmfdetector.h"

#include <spandsp.h>

namespace tivor::controls {
namespace {

// Quiet lines: keys down to about -40 dBm0 per tone; normal and reverse
// twist of 8 and 4 dB, the limits of the receivers in exchanges.
constexpr float kThresholdDbm0 = -40.0f;
constexpr float kTwistDb = 8.0f;
constexpr float kReverseTwistDb = 4.0f;

} // namespace

DtmfDetector::DtmfDetector() : rx_(dtmf_rx_init(nullptr, &DtmfDetector::onDigits, this))
{
    dtmf_rx_parms(rx_, 0, kTwistDb, kReverseTwistDb, kThresholdDbm0);
}

DtmfDetector::~DtmfDetector()
{
    dtmf_rx_free(rx_);
}

void DtmfDetector::onDigits(void *self, const char *digits, int len)
{
    static_cast<DtmfDetector *>(self)->pending_.append(digits, static_cast<std::size_t>(len));
}

std::string DtmfDetector::process(std::span<const int16_t> block) noexcept
{
    pending_.clear();
    dtmf_rx(rx_, block.data(), static_cast<int>(block.size()));
    return pending_;
}

void DtmfDetector::reset() noexcept
{
    dtmf_rx_free(rx_);
    rx_ = dtmf_rx_init(nullptr, &DtmfDetector::onDigits, this);
    dtmf_rx_parms(rx_, 0, kTwistDb, kReverseTwistDb, kThresholdDbm0);
    pending_.clear();
}

} // namespace tivor::controls
