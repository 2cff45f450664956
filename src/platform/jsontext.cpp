#include "jsontext.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tivor {

QString jsonQuoted(const QString &text)
{
    // A one-element array lets QJsonDocument do the escaping.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace tivor
