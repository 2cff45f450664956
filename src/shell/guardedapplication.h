// The application object of Tivorline: an error thrown by any handler the
// event loop runs stops at the delivery of that event and is reported to
// the last-resort handler (ErrorReports); the loop goes on.
#pragma once

#include <QApplication>

namespace tivor::shell {

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace tivor::shell
