// The pictures of call origins, drawn for these programs: a coloured
// badge with the service's initials. Celvox's window and the origin panel
// of Tivorline's monitor show the same ones.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

namespace tivor {

enum class OriginBadge { Whats, Face, Insta, Messenger, Telegram, Celular };

QPixmap originBadge(OriginBadge origin, int size = 48);
// A badge of any colour and text (the programs' icons).
QPixmap drawBadge(const QColor &colour, const QString &text, int size);

} // namespace tivor
