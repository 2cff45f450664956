// Starting a program with the user's desktop session: a desktop entry in
// the user's autostart folder ($XDG_CONFIG_HOME/autostart, by default
// ~/.config/autostart), written when switched on and removed when
// switched off. An entry the user hid (Hidden=true) counts as off.
#pragma once

#include <QString>

namespace tivor {

class Autostart {
public:
    // name: the entry's file name without ".desktop"; title and comment
    // as the desktop shows them; command: the program to start.
    Autostart(QString name, QString title, QString comment, QString command);

    QString entryPath() const;
    bool isEnabled() const;
    // False, with the reason logged, when the entry cannot be written or
    // removed.
    bool setEnabled(bool enabled);

private:
    QString name_;
    QString title_;
    QString comment_;
    QString command_;
};

} // namespace tivor
