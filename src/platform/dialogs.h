// Message boxes as a service. With a display they are QMessageBox
// windows; without one (a headless box, the tests) each box is logged
// with its caption, icon and text and answered with its default button.
// The headless service keeps what it showed, so tests can read it.
#pragma once

#include <QList>
#include <QString>

#include <memory>

namespace tivor {

enum class DialogIcon { None, Information, Warning, Error, Question };
enum class DialogButton { Ok, Cancel, Yes, No, Abort, Retry, Ignore };

struct DialogRequest {
    QString caption;
    QString text;
    DialogIcon icon = DialogIcon::None;
    QList<DialogButton> buttons{DialogButton::Ok};
    DialogButton defaultButton = DialogButton::Ok;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Shows the box modally and returns the button that closed it.
    virtual DialogButton show(const DialogRequest &request) = 0;

    DialogButton information(const QString &caption, const QString &text);
    DialogButton error(const QString &caption, const QString &text);
};

class HeadlessDialogs final : public Dialogs {
public:
    DialogButton show(const DialogRequest &request) override;

    // The most recent boxes, oldest first (at most 1000 kept).
    const QList<DialogRequest> &shown() const { return shown_; }
    void clear() { shown_.clear(); }

private:
    QList<DialogRequest> shown_;
};

// QMessageBox windows; needs a QApplication.
class WidgetDialogs final : public Dialogs {
public:
    DialogButton show(const DialogRequest &request) override;
};

// Widgets when the application has a real display, otherwise headless.
std::unique_ptr<Dialogs> makeDialogs();

QString dialogIconName(DialogIcon icon);

} // namespace tivor
