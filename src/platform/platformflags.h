// Behaviours of the original platform's generations that this port
// chooses by name rather than by the version code.
#pragma once

namespace tivor {

// The recording input is chosen through the card's mixer, as on the
// older platforms (OSCode < 6). ALSA cards need it; OSCode stays 10.
inline constexpr bool kSelectsRecordingInput = true;

} // namespace tivor
