// DTMF keys 0-9, *, #, A-D on one 8 kHz channel (spandsp's receiver, with
// its talk-off resistance: no narrow filter in front of it).
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct dtmf_rx_state_s;

namespace tivor::controls {

class DtmfDetector {
public:
    DtmfDetector();
    ~DtmfDetector();
    DtmfDetector(const DtmfDetector &) = delete;
    DtmfDetector &operator=(const DtmfDetector &) = delete;

    // The keys completed in this block, in order.
    std::string process(std::span<const int16_t> block) noexcept;
    void reset() noexcept;

private:
    static void onDigits(void *self, const char *digits, int len);
    dtmf_rx_state_s *rx_;
    std::string pending_;
};

} // namespace tivor::controls
