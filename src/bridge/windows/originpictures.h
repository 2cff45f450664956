// The pictures of the call origins and the program's icon, drawn for
// this program: a coloured badge with the service's initials.
#pragma once

#include "bridge/phoneline.h"

#include <QPixmap>

namespace tivor::bridge {

QPixmap originPicture(OriginPicture origin, int size = 48);
// Object names of the picture controls, by origin ("ImageWhats", ...).
QString originPictureName(OriginPicture origin);
QPixmap celvoxIcon(int size = 32);

} // namespace tivor::bridge
