/*
 * Implements the message-box service. information and error build a request and pass it to the
 * virtual show. HeadlessDialogs logs the request, records it and answers with its default button.
 * WidgetDialogs runs a modal QMessageBox and maps the pressed standard button back to the enum.
 * makeDialogs chooses between the two by whether a widget application with a drawing platform is
 * running.
 */
#include "dialogs.h"

#include "logging.h"

#include <QApplication>
#include <QMessageBox>

namespace tivor {
namespace {

// The cap on requests HeadlessDialogs records.
constexpr qsizetype kShownKept = 1000;

QMessageBox::StandardButton toStandard(DialogButton button)
{
    switch (button) {
    case DialogButton::Ok: return QMessageBox::Ok;
    case DialogButton::Cancel: return QMessageBox::Cancel;
    case DialogButton::Yes: return QMessageBox::Yes;
    case DialogButton::No: return QMessageBox::No;
    case DialogButton::Abort: return QMessageBox::Abort;
    case DialogButton::Retry: return QMessageBox::Retry;
    case DialogButton::Ignore: return QMessageBox::Ignore;
    }
    // Returned only for a value outside the listed enumerators.
    return QMessageBox::Ok;
}

QMessageBox::Icon toIcon(DialogIcon icon)
{
    switch (icon) {
    case DialogIcon::None: return QMessageBox::NoIcon;
    case DialogIcon::Information: return QMessageBox::Information;
    case DialogIcon::Warning: return QMessageBox::Warning;
    // Error shows as QMessageBox's Critical icon.
    case DialogIcon::Error: return QMessageBox::Critical;
    case DialogIcon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

QString dialogIconName(DialogIcon icon)
{
    switch (icon) {
    case DialogIcon::None: return QStringLiteral("none");
    case DialogIcon::Information: return QStringLiteral("information");
    case DialogIcon::Warning: return QStringLiteral("warning");
    case DialogIcon::Error: return QStringLiteral("error");
    case DialogIcon::Question: return QStringLiteral("question");
    }
    // Empty for a value outside the listed enumerators.
    return {};
}

DialogButton Dialogs::information(const QString &caption, const QString &text)
{
    return show({caption, text, DialogIcon::Information});
}

DialogButton Dialogs::error(const QString &caption, const QString &text)
{
    return show({caption, text, DialogIcon::Error});
}

DialogButton HeadlessDialogs::show(const DialogRequest &request)
{
    qCInfo(lcPlatform).noquote() << "message box [" + dialogIconName(request.icon) + "]"
                                 << request.caption << "|" << request.text;
    // The oldest request is dropped before the append, so at most 1000 are kept.
    if (shown_.size() >= kShownKept)
        shown_.removeFirst();
    shown_.append(request);
    // Answers at once, without waiting for any input.
    return request.defaultButton;
}

DialogButton WidgetDialogs::show(const DialogRequest &request)
{
    QMessageBox box(toIcon(request.icon), request.caption, request.text);
    // Buttons are added in list order.
    for (DialogButton b : request.buttons)
        box.addButton(toStandard(b));
    box.setDefaultButton(toStandard(request.defaultButton));
    // exec returns the standard button that was pressed, which is compared below with each
    // requested button.
    const int answer = box.exec();
    for (DialogButton b : request.buttons) {
        if (toStandard(b) == answer)
            return b;
    }
    // An answer that matches no requested button falls back to the default.
    return request.defaultButton;
}

std::unique_ptr<Dialogs> makeDialogs()
{
    const QString platform = QGuiApplication::platformName();
    // qobject_cast fails for a QCoreApplication or a plain QGuiApplication, so widgets are used
    // only with a QApplication. The offscreen and minimal platforms draw nothing, so they count as
    // headless too.
    const bool display = qobject_cast<QApplication *>(QCoreApplication::instance())
                         && platform != u"offscreen" && platform != u"minimal";
    if (display)
        return std::make_unique<WidgetDialogs>();
    return std::make_unique<HeadlessDialogs>();
}

} // namespace tivor
