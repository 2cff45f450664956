// Records every event a link raises as one line of text, e.g.
// "a6OnRing(1,3)", so tests compare whole event sequences.
#pragma once

#include "repeater/linkevents.h"
#include "repeater/tivorrepeater.h"

#include <QStringList>

namespace tivor::test {

class EventLog {
public:
    explicit EventLog(repeater::TTivorRepeater &link)
    {
        repeater::watchLinkEvents(link, &link, [this](const repeater::LinkEvent &e) { lines.append(e.toText()); });
    }

    QStringList lines;
};

} // namespace tivor::test
