// Enter pressed as a user does, in every text box of a shown window, and
// the buttons it pressed counted.
#pragma once

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace tivor::test {

// Enter in each enabled, visible text box of the window (before it, the
// text box's own handler). Returns the names of the buttons Enter pressed.
inline QStringList pressEnterInEveryTextBox(QWidget &window)
{
    QStringList pressed;
    QObject guard;
    for (QAbstractButton *b : window.findChildren<QAbstractButton *>())
        QObject::connect(b, &QAbstractButton::clicked, &guard, [&pressed, b] { pressed << b->text(); });
    for (QLineEdit *edit : window.findChildren<QLineEdit *>()) {
        if (!edit->isVisibleTo(&window) || !edit->isEnabled())
            continue;
        edit->setFocus();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(edit, &press);
    }
    return pressed;
}

// The push buttons Enter would press once enabled: the default one and those
// that become it when focused. A disabled default button hides the fault
// from a key press, not from this.
inline QStringList buttonsEnterCanPress(QWidget &window)
{
    QStringList names;
    for (QPushButton *b : window.findChildren<QPushButton *>()) {
        if (b->isDefault() || b->autoDefault())
            names << b->text();
    }
    return names;
}

} // namespace tivor::test
