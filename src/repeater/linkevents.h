// Every event a link raises, as a name and its named parameters, for
// programs that log or forward them (the repeater tool prints them as
// text or JSON). Names are the link's event and parameter names.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

namespace tivor::repeater {

class TTivorRepeater;

struct LinkEvent {
    QString name;
    QList<std::pair<QString, QVariant>> params; // in order; QString, int or bool

    // "a6OnRing(1,3)"
    QString toText() const;
    // {"event": "a6OnRing", "Line": "1", "RingCount": 3}
    QString toJson() const;
};

// Calls handler for each event the link raises, while context lives.
void watchLinkEvents(TTivorRepeater &link, QObject *context, std::function<void(const LinkEvent &)> handler);

} // namespace tivor::repeater
