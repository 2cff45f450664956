#include "dtmfdetector.h"

#include <spandsp.h>

namespace tivor::controls {
namespace {

// Quiet lines: keys down to about -40 dBm0 per tone. Either tone may be
// up to 6 dB the stronger: lines and telephones twist keys by +-4 dB.
constexpr float kThresholdDbm0 = -40.0f;
constexpr float kTwistDb = 6.0f;
constexpr float kReverseTwistDb = 6.0f;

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
