// Records every event a link raises as one line of text, e.g.
// "a6OnRing(1,3)", so tests compare whole event sequences.
#pragma once

#include "repeater/tivorrepeater.h"

#include <QStringList>

namespace tivor::test {

class EventLog {
public:
    explicit EventLog(repeater::TTivorRepeater &link);

    QStringList lines;
};

} // namespace tivor::test
