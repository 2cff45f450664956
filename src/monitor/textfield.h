// A box of a monitor as a model field: the rules write it, a widget shows
// it, and whoever must react to it connects to its change signal, which
// runs on every write, as the boxes of the original windows did.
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
