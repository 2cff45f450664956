/*
 * Maps each call origin to its control's object name and its badge image through one fixed table,
 * and draws the program's own icon as a lettered badge.
 */
#include "originpictures.h"

#include "platform/originbadges.h"

namespace tivor::bridge {
namespace {

struct Picture {
    OriginPicture origin;
    const char *name;
    OriginBadge badge;
};

const Picture &picture(OriginPicture origin)
{
    static const Picture pictures[] = {
        {OriginPicture::Whats, "ImageWhats", OriginBadge::Whats},
        {OriginPicture::Face, "ImageFace", OriginBadge::Face},
        {OriginPicture::Insta, "ImageINSTA", OriginBadge::Insta},
        {OriginPicture::Messenger, "ImageMESSEGER", OriginBadge::Messenger},
        {OriginPicture::Telegram, "ImageTELEGRAM", OriginBadge::Telegram},
        {OriginPicture::Celular, "ImageCELULAR", OriginBadge::Celular},
    };
    // Linear search over six entries; the first entry whose origin matches wins.
    for (const Picture &p : pictures)
        if (p.origin == origin)
            return p;
    // An origin absent from the table falls back to the last entry, the Celular one, so a lookup
    // always returns a picture.
    return pictures[std::size(pictures) - 1];
}

} // namespace

QPixmap originPicture(OriginPicture origin, int size)
{
    return originBadge(picture(origin).badge, size);
}

QString originPictureName(OriginPicture origin)
{
    return QString::fromLatin1(picture(origin).name);
}

QPixmap celvoxIcon(int size)
{
    return drawBadge(QColor(0xd0, 0x6a, 0x1c), QStringLiteral("C"), size);
}

} // namespace tivor::bridge
