/*
 * Maps a line state and a user-interface language to the status label's word, with one row of
 * words per language.
 */
#include "linestate.h"

#include <array>

namespace tivor::monitor {

QString lineStateName(LineState state, int language)
{
    static const std::array<std::array<const char *, 6>, 3> names = {{
        {"Tom de discar", "Discando...", "Aguardando...", "Tocando...", "Identificado...", "Pronto"},
        {"Dialtone", "Dialing...", "Waiting...", "Ringing...", "Identifyng...", "Ready"},
        {"Tono de discar", "Discar....", "Aguardar...", "Campana sonar....", "Identificar....", "Listo"},
    }};
    // Languages outside 1 to 3 fall back to row 0; the enum's values 0 to 5 index the columns in
    // order.
    const int row = language >= 1 && language <= 3 ? language - 1 : 0;
    return QString::fromUtf8(names[static_cast<std::size_t>(row)][static_cast<std::size_t>(state)]);
}

} // namespace tivor::monitor
