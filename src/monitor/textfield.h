// A box of a monitor as a model field: the rules write it, a widget shows
// it, and whoever must react to it connects to its change signal. Like the
// boxes of the original windows, writing the text a box already shows
// changes nothing and signals nothing.
#pragma once

#include <QObject>
#include <QString>

namespace tivor::monitor {

class TextField : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QString &text() const { return text_; }
    void setText(const QString &text)
    {
        if (text == text_)
            return;
        text_ = text;
        emit changed(text_);
    }
    void clear() { setText(QString()); }

signals:
    void changed(const QString &text);

private:
    QString text_;
};

} // namespace tivor::monitor
