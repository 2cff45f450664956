/*
 * Publishes a window on the D-Bus session bus so that other programs can read and drive it. A
 * WindowAdaptor parented to the PublishedWindow serves the bus methods. It routes SetText and
 * Click by index to the WindowChild objects, which then emit textChanged or clicked. publish opens
 * a connection of the window's own and registers the object and its bus name on it. A non-empty
 * connectionName_ marks the published state, and unpublish or the destructor drop that connection.
 */
#include "publishedwindow.h"

#include "logging.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>

#include <atomic>

namespace tivor {
namespace {

// Its public slots are the bus methods Identity, Children, SetText and Click. Qt exports them
// because the adaptor is a child of the registered object.
class WindowAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tivorline.Window")
public:
    explicit WindowAdaptor(PublishedWindow *window) : QDBusAbstractAdaptor(window), window_(window) {}

public slots:
    QStringList Identity() const { return {window_->className(), window_->windowName()}; }

    QList<WindowChildInfo> Children() const
    {
        QList<WindowChildInfo> result;
        // Children are listed in the order addChild added them, so a position here is the index
        // that SetText and Click accept.
        for (const WindowChild *child : window_->children())
            result.append({child->className(), child->text()});
        return result;
    }

    // The text is set and textChanged is emitted before the reply goes out, even when the text is
    // unchanged. The caller therefore sees the handlers' effects when its call returns.
    bool SetText(int child, const QString &text)
    {
        WindowChild *target = at(child);
        if (target)
            target->setText(text);
        return target != nullptr;
    }

    bool Click(int child)
    {
        WindowChild *target = at(child);
        if (target)
            target->click();
        return target != nullptr;
    }

private:
    WindowChild *at(int index) const
    {
        const auto &all = window_->children();
        // A negative index or one past the end gives null. SetText and Click then return false
        // without touching anything.
        return index >= 0 && static_cast<std::size_t>(index) < all.size() ? all[index] : nullptr;
    }

    PublishedWindow *window_;
};

} // namespace

WindowChild::WindowChild(QString className, QString text, QObject *parent)
    : QObject(parent), className_(std::move(className)), text_(std::move(text))
{
}

void WindowChild::setText(const QString &text)
{
    text_ = text;
    emit textChanged(text_);
}

void WindowChild::click()
{
    emit clicked();
}

PublishedWindow::PublishedWindow(QString className, QString windowName, QObject *parent)
    : QObject(parent), className_(std::move(className)), windowName_(std::move(windowName))
{
    // The adaptor must exist before publish registers the object with ExportAdaptors. It is owned
    // by the window and destroyed with it.
    new WindowAdaptor(this);
}

PublishedWindow::~PublishedWindow()
{
    unpublish();
}

WindowChild *PublishedWindow::addChild(const QString &className, const QString &text)
{
    // Children are only ever appended, and the window owns them as their parent, so each child's
    // index never changes.
    children_.push_back(new WindowChild(className, text, this));
    return children_.back();
}

bool PublishedWindow::publish(const WindowBus &bus)
{
    // A second publish reuses the existing connection and reports success.
    if (isPublished())
        return true;
    if (!bus.isAvailable())
        return false;

    // Each window has a connection of its own, so every window object
    // sits at the same path and a bus name leads straight to it.
    static std::atomic<int> serial{0};
    // The counter gives each connection a distinct name, "tivor-window-0", "tivor-window-1" and so
    // on, even across threads.
    const QString name = QStringLiteral("tivor-window-%1").arg(serial++);
    // An empty address means the default session bus. Otherwise the window connects to the address
    // of the bus it was given.
    QDBusConnection connection = bus.address().isEmpty()
                                     ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                                     : QDBusConnection::connectToBus(bus.address(), name);
    const QString service = windowServiceName(className_, windowName_);
    // The steps stop at the first failure. DontQueueService with DontAllowReplacement makes a name
    // that is already held fail at once, instead of waiting in line or taking over.
    const bool ok = connection.isConnected()
                    && connection.registerObject(QLatin1String(kWindowPath), this,
                                                 QDBusConnection::ExportAdaptors)
                    && connection.interface()->registerService(service, QDBusConnectionInterface::DontQueueService,
                                                               QDBusConnectionInterface::DontAllowReplacement)
                           .value()
                           == QDBusConnectionInterface::ServiceRegistered;
    if (!ok) {
        qCWarning(lcPlatform) << "cannot publish window" << className_ << windowName_
                              << connection.lastError().message();
        // The named connection is dropped on failure, so a failed attempt leaves nothing
        // registered.
        QDBusConnection::disconnectFromBus(name);
        return false;
    }
    // Storing the name is what makes isPublished true, and unpublish later uses it.
    connectionName_ = name;
    return true;
}

void PublishedWindow::unpublish()
{
    if (!isPublished())
        return;
    QDBusConnection::disconnectFromBus(connectionName_);
    connectionName_.clear();
}

} // namespace tivor

#include "publishedwindow.moc"
