#include "originpictures.h"

#include <QPainter>

namespace tivor::bridge {
namespace {

struct Badge {
    OriginPicture origin;
    const char *name;
    QColor colour;
    const char *initials;
};

constexpr int kBadgeCount = 6;
const Badge &badge(OriginPicture origin)
{
    static const Badge badges[kBadgeCount] = {
        { OriginPicture::Whats, "ImageWhats", QColor(0x2e, 0xa0, 0x4f), "WA" },
        { OriginPicture::Face, "ImageFace", QColor(0x2d, 0x55, 0xa8), "FB" },
        { OriginPicture::Insta, "ImageINSTA", QColor(0xc1, 0x3b, 0x84), "IG" },
        { OriginPicture::Messenger, "ImageMESSEGER", QColor(0x7a, 0x4c, 0xe0), "MS" },
        { OriginPicture::Telegram, "ImageTELEGRAM", QColor(0x2a, 0x9c, 0xd8), "TG" },
        { OriginPicture::Celular, "ImageCELULAR", QColor(0x55, 0x5d, 0x66), "CEL" },
    };
    for (const Badge &b : badges)
        if (b.origin == origin)
            return b;
    return badges[kBadgeCount - 1];
}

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
    font.setPixelSize(text.size() > 2 ? size / 3 : size * 2 / 5);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(pixmap.rect(), Qt::AlignCenter, text);
    return pixmap;
}

} // namespace

QPixmap originPicture(OriginPicture origin, int size)
{
    const Badge &b = badge(origin);
    return drawBadge(b.colour, QString::fromLatin1(b.initials), size);
}

QString originPictureName(OriginPicture origin)
{
    return QString::fromLatin1(badge(origin).name);
}

QPixmap celvoxIcon(int size)
{
    return drawBadge(QColor(0xd0, 0x6a, 0x1c), QStringLiteral("C"), size);
}

} // namespace tivor::bridge
