/*
 * Paints square, transparent pixmaps, each a rounded coloured square with bold white text centred
 * on it. originBadge picks a colour and initials from a table indexed by the enum and hands them
 * to drawBadge.
 */
#include "originbadges.h"

#include <QPainter>

namespace tivor {

QPixmap drawBadge(const QColor &colour, const QString &text, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 5.0, size / 5.0);
    QFont font = p.font();
    font.setBold(true);
    // Text longer than two letters gets a smaller font: at size 48, "CEL" is drawn at 16 px while
    // "WA" is drawn at 19 px.
    font.setPixelSize(text.size() > 2 ? size / 3 : size * 2 / 5);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(pixmap.rect(), Qt::AlignCenter, text);
    return pixmap;
}

QPixmap originBadge(OriginBadge origin, int size)
{
    struct Badge {
        QColor colour;
        const char *initials;
    };
    // Rows must follow the enum's order, since the enum value is used as the index.
    static const Badge badges[] = {
        {QColor(0x2e, 0xa0, 0x4f), "WA"}, // Whats
        {QColor(0x2d, 0x55, 0xa8), "FB"}, // Face
        {QColor(0xc1, 0x3b, 0x84), "IG"}, // Insta
        {QColor(0x7a, 0x4c, 0xe0), "MS"}, // Messenger
        {QColor(0x2a, 0x9c, 0xd8), "TG"}, // Telegram
        {QColor(0x55, 0x5d, 0x66), "CEL"}, // Celular
    };
    const Badge &b = badges[static_cast<int>(origin)];
    return drawBadge(b.colour, QString::fromLatin1(b.initials), size);
}

} // namespace tivor
