// Delivery targets for tests: every text sent, in order, as
// "class/name/child: text"; only the windows listed as running take it.
#pragma once

#include "bridge/delivery.h"

#include <QSet>
#include <QStringList>

namespace tivor::test {

class RecordingTargets final : public bridge::WindowTargets {
public:
    bool setText(const QString &className, const QString &windowName, const QString &childClass,
        const QString &text) override
    {
        const QString window = className + u'/' + windowName;
        if (!running.contains(window.toLower()))
            return false;
        sent.append(window + u'/' + childClass + QStringLiteral(": ") + text);
        return true;
    }

    void run(const QString &className, const QString &windowName)
    {
        running.insert((className + u'/' + windowName).toLower());
    }
    // Every built-in target and the configured one of the fixture.
    void runAll()
    {
        run("TFrmPedivo", "Pedivo");
        run("TFormTivorPlugInFSK", "FormTivorPlugInFSK");
        run("TfrmVocel", "frmVocel");
        run("TMeuApp", "Meu App");
    }

    QSet<QString> running;
    QStringList sent;
};

} // namespace tivor::test
