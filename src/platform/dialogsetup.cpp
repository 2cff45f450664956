/*
 * setUpDialog attaches a DialogSetup filter parented to the window, so the filter is deleted with
 * the window. On every Show the filter turns off auto-default on each push button present, and on
 * the first Show it also calls fitToScreen. fitToScreen sizes the window between its minimum size
 * and the screen's available area, less room for the frame, and centres it.
 */
#include "dialogsetup.h"

#include <QEvent>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

namespace tivor {

namespace {

// Room for the frame and title bar the window manager adds.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 48;

class DialogSetup : public QObject {
public:
    explicit DialogSetup(QWidget *window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Every show repeats the button pass, so buttons added between shows are covered; events
        // of other objects are ignored.
        if (event->type() == QEvent::Show && watched == parent()) {
            auto *window = static_cast<QWidget *>(watched);
            for (QPushButton *button : window->findChildren<QPushButton *>())
                button->setAutoDefault(false);
            if (!placed_) {
                placed_ = true;
                fitToScreen(window);
            }
        }
        // The event is never consumed, so the window still handles its own Show.
        return QObject::eventFilter(watched, event);
    }

private:
    bool placed_ = false;
};

} // namespace

void setUpDialog(QWidget *window)
{
    new DialogSetup(window);
}

void fitToScreen(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect free = screen->availableGeometry();
    const QSize room(free.width() - kFrameWidth, free.height() - kFrameHeight);
    // For example a 1920x1040 free area leaves room for 1904x992, so a size hint of 800x1200
    // becomes 800x992.
    const QSize wanted = window->size().expandedTo(window->sizeHint()).boundedTo(room);
    // The minimum size wins over the room, so the window can still end up larger than the free
    // area.
    window->resize(wanted.expandedTo(window->minimumSize()).boundedTo(room));
    QRect placed(QPoint(), window->size());
    placed.moveCenter(free.center());
    // A window taller than the free area would centre above it, so its top is pinned to the top of
    // the free area.
    window->move(placed.topLeft().y() < free.top() ? QPoint(placed.left(), free.top()) : placed.topLeft());
}

} // namespace tivor
