// A window that other programs reach over the window bus: its class and
// window name, and its children (edit boxes, buttons) as model fields.
// A set-text from the bus sets the child's text and emits textChanged
// every time, as an edit box reports every set-text, even of the same
// text; the caller's call returns only after the handlers have run.
#pragma once

#include "windowbus.h"

#include <QObject>
#include <QString>

#include <vector>

namespace tivor {

class WindowChild : public QObject {
    Q_OBJECT
public:
    WindowChild(QString className, QString text, QObject *parent);

    const QString &className() const { return className_; }
    const QString &text() const { return text_; }

    void setText(const QString &text);
    void click();

signals:
    void textChanged(const QString &text);
    void clicked();

private:
    QString className_;
    QString text_;
};

class PublishedWindow : public QObject {
    Q_OBJECT
public:
    PublishedWindow(QString className, QString windowName, QObject *parent = nullptr);
    ~PublishedWindow() override;

    const QString &className() const { return className_; }
    const QString &windowName() const { return windowName_; }

    WindowChild *addChild(const QString &className, const QString &text = {});
    const std::vector<WindowChild *> &children() const { return children_; }

    // Makes the window findable. False without a bus, or when another
    // window already holds this class and name.
    bool publish(const WindowBus &bus = WindowBus::session());
    void unpublish();
    bool isPublished() const { return !connectionName_.isEmpty(); }

private:
    QString className_;
    QString windowName_;
    std::vector<WindowChild *> children_;
    QString connectionName_;
};

} // namespace tivor
