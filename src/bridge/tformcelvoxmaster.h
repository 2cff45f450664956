// TFormCelvoxMaster: the launcher, the program's main form. It is never
// on the screen; it is the window other programs find on the window bus
// ("TFormCelvoxMaster" / "CelvoxMaster") with its buttons "abrir" (show
// the main window) and "sair" (end the program). At start it shows the
// main window for one second (TimerFecha), then the program lives in the
// tray.
#pragma once

#include "platform/clock.h"
#include "platform/publishedwindow.h"

#include <QObject>

namespace tivor {
class WindowBus;
}

namespace tivor::bridge {

inline constexpr char kLauncherClass[] = "TFormCelvoxMaster";
inline constexpr char kLauncherName[] = "CelvoxMaster";
// Set to "1" by a program that starts Celvox with its window hidden.
inline constexpr char kStartHiddenVariable[] = "CELVOX_START_HIDDEN";

class TFormCelvoxMaster : public QObject {
    Q_OBJECT
public:
    static constexpr int kFechaMs = 1000;

    // window: the launcher as published (its buttons are added here).
    TFormCelvoxMaster(PublishedWindow &window, Clock &clock, QObject *parent = nullptr);

    void FormShow();
    void TimerFechaTimer();
    void abrirClick() { emit showMainRequested(); }
    void sairClick() { emit quitRequested(); }

    Timer &TimerFecha() { return *timerFecha_; }

signals:
    void showMainRequested();
    void hideMainRequested();
    void quitRequested();

private:
    Timer *timerFecha_;
};

// A running instance's launcher pressed "abrir": true when there was one
// to press (the caller then ends).
bool openRunningInstance(const WindowBus &bus);

} // namespace tivor::bridge
