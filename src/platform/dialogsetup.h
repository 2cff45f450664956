// What every window of the programs does the same way when it shows:
// Enter in a text box presses no button (Qt would make each push button
// of a dialog an "auto default" one, so Enter pressed the first of them),
// and the first show fits the window within the screen's free area and
// centres it there, so its bottom buttons can always be reached.
#pragma once

class QWidget;

namespace tivor {

// Installs both on the window; buttons added later are covered too.
void setUpDialog(QWidget *window);

// The window within the screen's free area, centred.
void fitToScreen(QWidget *window);

} // namespace tivor
