// Who restarts the program when its watchdog asks: its own service unit,
// or the program itself.
#include "platform/processcontrol.h"

#include <gtest/gtest.h>

using namespace tivor;

namespace {

TEST(ProcessControlTest, OnlyTheProgramsOwnServiceUnitRestartsIt)
{
    const struct {
        const char *started;
        QStringList variables;
        bool byServiceManager;
    } rows[] = {
        {"from a shell", {}, false},
        // A desktop session run by the service manager: its autostart
        // entries and terminals are units that never restart anything.
        {"by the session's autostart", {"INVOCATION_ID=5f2c"}, false},
        {"by the unit tivorline.service", {"INVOCATION_ID=5f2c", "TIVORLINE_SERVICE=1"}, true},
        {"with the unit's variable left over, not by a unit", {"TIVORLINE_SERVICE=1"}, false},
        {"by a unit that switched it off", {"INVOCATION_ID=5f2c", "TIVORLINE_SERVICE=0"}, false},
    };
    for (const auto &row : rows) {
        QProcessEnvironment environment;
        for (const QString &v : row.variables)
            environment.insert(v.section(u'=', 0, 0), v.section(u'=', 1));
        EXPECT_EQ(restartsThroughServiceManager(environment), row.byServiceManager) << row.started;
    }
}

} // namespace
