// Enter pressed as a user does, in every text box of a shown window, and
// the buttons it pressed counted.
#pragma once

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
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

} // namespace tivor::test
