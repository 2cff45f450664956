// The monitors' window over a monitor without a card: the captions of each
// pair, the boxes showing the line's fields, edits enabling "Aplicar", the
// line-name rule and the buttons. The screenshots of the pages come from
// the check on a real X display (tests/shell).
#include "monitor/linemonitor.h"
#include "monitor/monitorwindow.h"

#include "monitorworld.h"
#include "support/qtprinters.h"
#include "support/windowkeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tivor;
using namespace tivor::monitor;

namespace {

QStringList texts(const QWidget &window)
{
    QStringList all;
    for (const QLabel *l : window.findChildren<QLabel *>())
        all << l->text();
    for (const QAbstractButton *b : window.findChildren<QAbstractButton *>())
        all << b->text();
    for (const QGroupBox *g : window.findChildren<QGroupBox *>())
        all << g->title();
    return all;
}

// Typing as the user does: each character a key press.
void type(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
    }
}

QPushButton *button(const QWidget &window, const QString &text)
{
    for (QPushButton *b : window.findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

class Window : public ::testing::Test, public test::MonitorWorld {
protected:
    std::unique_ptr<LineMonitor> make(int pair)
    {
        MonitorServices services = this->services();
        return std::make_unique<LineMonitor>(pair, services, nullptr);
    }

};

TEST_F(Window, EachPairShowsItsCaptions)
{
    const char *const title = "PlugIn Tivor Repeaters - FSK / DTMF [Versão 2.0.1.9a]";
    const struct {
        int pair;
        const char *suffix;
        const char *lineName;
        bool adapterChoice;
    } rows[] = {{0, " [Linhas 1 e 2]", "Linha 1", true}, {1, " [Linhas 3 e 4]", "Linha 1", false},
                {2, " [Linhas 5 e 6]", "Linha 1", false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.suffix);
        auto monitor = make(row.pair);
        MonitorWindow window(*monitor, {QString::fromUtf8(title)}, {});
        EXPECT_EQ(window.windowTitle(), QString::fromUtf8(title) + row.suffix);
        const QStringList all = texts(window);
        for (const QString &caption :
             {QString("Configurações de áudio ") + row.suffix, QString("Configurações de gravação ") + row.suffix,
              QString("Repeaters ") + row.suffix, QString("Diagnósticos e testes ") + row.lineName,
              QString("Áudio"), QString("Serviço TCP/ IP"), QString("Gravação automática"), QString("Arquivo de juda"),
              QString("Cancelar"), QString("Iniciar"), QString("Parar"), QString("Aplicar"), QString("Ok"),
              QString("Remover ") + row.suffix, QString("Limpar")})
            EXPECT_TRUE(all.contains(caption)) << caption.toStdString();
        EXPECT_EQ(all.contains("2 Linhas USB (Control Hook)") || window.findChild<QWidget *>("CBTipoAdp"),
                  row.adapterChoice);
        EXPECT_EQ(all.contains("Testes"), row.pair == 0);
    }
}

TEST_F(Window, BoxesFollowTheLineAndEditsEnableApply)
{
    auto monitor = make(0);
    bool applied = false;
    MonitorWindowActions actions;
    actions.apply = [&] { return applied = true; };
    MonitorWindow window(*monitor, {"Tivorline"}, actions);

    monitor->rules(2).boxes().status.setText("RINGING");
    monitor->identification(2).boxes().digits.setText("8(11)3333-4444");
    QStringList shown;
    for (const QLineEdit *e : window.findChildren<QLineEdit *>())
        shown << e->text();
    EXPECT_TRUE(shown.contains("RINGING"));
    EXPECT_TRUE(shown.contains("8(11)3333-4444"));

    // "Limpar" clears the line's digit box.
    QList<QPushButton *> limpar;
    for (QPushButton *b : window.findChildren<QPushButton *>()) {
        if (b->text() == "Limpar")
            limpar << b;
    }
    ASSERT_EQ(limpar.size(), 2);
    limpar[1]->click();
    EXPECT_EQ(monitor->identification(2).boxes().digits.text(), "");

    // A line name: letters, digits and "-", at most 9.
    QLineEdit *name = nullptr;
    for (QLineEdit *e : window.findChildren<QLineEdit *>()) {
        if (e->text() == "Linha 2")
            name = e;
    }
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(window.applyButton()->isEnabled());
    // The name shown at first keeps its blank and backspace works on it;
    // a typed blank is refused.
    name->setFocus();
    name->end(false);
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QCoreApplication::sendEvent(name, &backspace);
    EXPECT_EQ(name->text(), "Linha ");
    type(name, " 3");
    EXPECT_EQ(name->text(), "Linha 3");
    name->clear();
    type(name, "../Loja-10X");
    EXPECT_EQ(name->text(), "Loja-10X");
    EXPECT_EQ(monitor->settings().lineName[1], "Loja-10X");
    EXPECT_TRUE(window.applyButton()->isEnabled());

    window.applyButton()->click();
    EXPECT_TRUE(applied);
    EXPECT_FALSE(window.applyButton()->isEnabled());
}

// The set-up block of a line in manual recording unticks the off-hook
// recording option while the window is closed; the window shows it so.
TEST_F(Window, TheOffHookRecordingBoxShowsTheOptionAsItIsWhenShown)
{
    global.writeString(u"LINHAS_1e2", u"CheckOffHook", u"1");
    auto monitor = make(0);
    MonitorWindow window(*monitor, {"Tivorline"}, {});
    QCheckBox *offHook = nullptr;
    for (QCheckBox *b : window.findChildren<QCheckBox *>()) {
        if (b->text() == QString::fromUtf8("Iniciar a gravação ao retirar o fone do gancho"))
            offHook = b;
    }
    ASSERT_NE(offHook, nullptr);
    EXPECT_TRUE(offHook->isChecked());
    monitor->settings().checkOffHook = false; // as the set-up block in manual mode leaves it
    window.show();
    EXPECT_FALSE(offHook->isChecked());
    EXPECT_FALSE(window.applyButton()->isEnabled()); // nothing was edited
    window.hide();
}

TEST_F(Window, TheVolumeSliderNeverGoesBelowThree)
{
    config.writeString(u"LINHAS_1e2", u"DeviceName", u"Placa");
    auto monitor = make(0);
    MonitorWindow window(*monitor, {"Tivorline"}, {});
    auto *slider = window.findChild<QSlider *>();
    ASSERT_NE(slider, nullptr);
    for (int position : {0, 1, 2}) {
        SCOPED_TRACE(position);
        slider->setValue(50);
        slider->setValue(position);
        EXPECT_EQ(slider->value(), 3);
        EXPECT_EQ(monitor->settings().volume, 3);
        EXPECT_TRUE(texts(window).contains("3%"));
    }
}

TEST_F(Window, TheTestsPageOffersTypeOneAndTheStoredNumber)
{
    const struct {
        const char *storedDdd, *storedPhone, *ddd, *phone;
    } rows[] = {{nullptr, nullptr, "11", "33334444"}, {"47", "32221100", "47", "32221100"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.ddd);
        if (row.storedDdd) {
            config.writeString(u"LINHAS_1e2", u"EdTesteDDD", QString(row.storedDdd));
            config.writeString(u"LINHAS_1e2", u"EdTesteFone", QString(row.storedPhone));
        }
        auto monitor = make(0);
        MonitorWindow window(*monitor, {"Tivorline"}, {});
        EXPECT_EQ(window.findChild<QLineEdit *>("edTesteTipo")->text(), "1");
        EXPECT_EQ(window.findChild<QLineEdit *>("edTesteDDD")->text(), row.ddd);
        EXPECT_EQ(window.findChild<QLineEdit *>("edTesteFone")->text(), row.phone);
    }
}

// "Configurações salvas com sucesso!" only when the applied adapter has
// another number of lines than the one applied before.
TEST_F(Window, ApplyTellsOfAChangedLineCount)
{
    config.writeString(u"LINHAS_1e2", u"DeviceName", u"Placa");
    config.writeString(u"LINHAS_1e2", u"SelectIndexSource", u"1");
    auto monitor = make(0);
    MonitorWindowActions actions;
    actions.apply = [&] { return monitor->Apply({}); };
    MonitorWindow window(*monitor, {"Tivorline", &dialogs}, actions);
    window.show();
    monitor->settings().editPasta = dir.filePath("g");
    ASSERT_TRUE(monitor->Start());
    window.applyButton()->setEnabled(true);
    window.applyButton()->click();
    EXPECT_TRUE(dialogs.shown().isEmpty()); // two lines, as loaded
    monitor->Stop();
    monitor->settings().adapterPosition = 0; // the adapter changed: Start with one line
    ASSERT_TRUE(monitor->Start());
    window.applyButton()->setEnabled(true);
    window.applyButton()->click();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_TRUE(dialogs.shown()[0].text.startsWith(QString::fromUtf8("Configurações salvas com sucesso!")));
    window.applyButton()->setEnabled(true);
    window.applyButton()->click();
    EXPECT_EQ(dialogs.shown().size(), 1); // applied: nothing changed since
    window.hide();
}

// Per line, the monitors of lines 3-6 show the off-hook level, the level at
// rest (yellow), the last off-hook reading and the European FSK box; the
// monitor of lines 1-2 has the flash option, shown for the Control-Hook
// adapter only.
TEST_F(Window, EachPairShowsItsOwnLineControls)
{
    for (int pair : {0, 1, 2}) {
        SCOPED_TRACE(pair);
        auto monitor = make(pair);
        MonitorWindow window(*monitor, {"Tivorline"}, {});
        const bool otherPair = pair != 0;
        for (const char *name : {"OffHook2", "edReferencia2", "edOffHook2", "PEuropeu2"})
            EXPECT_EQ(window.findChild<QWidget *>(name) != nullptr, otherPair) << name;
        EXPECT_EQ(window.findChild<QWidget *>("FlashOption") != nullptr, !otherPair);
        if (!otherPair)
            continue;
        auto *offHook = window.findChild<QSpinBox *>("OffHook2");
        EXPECT_EQ(offHook->value(), -55);
        offHook->setValue(-50);
        EXPECT_EQ(monitor->settings().offHook[1], -50);
        EXPECT_TRUE(window.applyButton()->isEnabled());
        monitor->rules(2).boxes().reference.setText("-57");
        EXPECT_EQ(window.findChild<QLineEdit *>("edReferencia2")->text(), "-57");
        window.findChild<QCheckBox *>("PEuropeu2")->click();
        EXPECT_TRUE(monitor->settings().pEuropeu[1]);
    }
    global.writeString(u"LINHAS_1e2", u"CBTipoAdp", u"2");
    auto monitor = make(0);
    MonitorWindow window(*monitor, {"Tivorline"}, {});
    EXPECT_FALSE(window.findChild<QWidget *>("FlashOption")->isHidden());
    window.findChild<QSpinBox *>("SpinFlash")->setValue(500);
    EXPECT_EQ(monitor->settings().spinFlash, 500);
}

TEST_F(Window, StartAndStopFollowTheCapture)
{
    config.writeString(u"LINHAS_1e2", u"DeviceName", u"Placa");
    config.writeString(u"LINHAS_1e2", u"SelectIndexSource", u"1");
    auto monitor = make(0);
    MonitorWindow window(*monitor, {"Tivorline"}, {});
    QPushButton *iniciar = button(window, "Iniciar");
    QPushButton *parar = button(window, "Parar");
    ASSERT_TRUE(iniciar && parar);
    EXPECT_TRUE(iniciar->isEnabled());
    EXPECT_FALSE(parar->isEnabled());
    iniciar->click();
    EXPECT_TRUE(monitor->captureRunning());
    EXPECT_FALSE(iniciar->isEnabled());
    EXPECT_TRUE(parar->isEnabled());
    parar->click();
    EXPECT_FALSE(monitor->captureRunning());
    EXPECT_TRUE(iniciar->isEnabled());
}

// Enter in a text box (line names, "DDD local", the tests page) presses no
// button: no "Remover" question, nothing started or saved.
TEST_F(Window, EnterInATextBoxPressesNoButton)
{
    config.writeString(u"LINHAS_1e2", u"DeviceName", u"Placa");
    config.writeString(u"LINHAS_3e4", u"DeviceName", u"Placa 2");
    for (int pair : {0, 1}) {
        SCOPED_TRACE(pair);
        auto monitor = make(pair);
        bool applied = false;
        MonitorWindowActions actions;
        actions.apply = [&] { return applied = true; };
        MonitorWindow window(*monitor, {"Tivorline", &dialogs}, actions);
        window.show();
        EXPECT_EQ(test::buttonsEnterCanPress(window), QStringList());
        EXPECT_EQ(test::pressEnterInEveryTextBox(window), QStringList());
        EXPECT_TRUE(dialogs.shown().isEmpty());
        EXPECT_FALSE(applied);
        EXPECT_TRUE(window.isVisible());
        window.hide();
    }
}

// A new user's set-up survives "Iniciar" then "Ok": Start leaves "Aplicar"
// as it was, so Ok applies the edits; with nothing edited it stays off.
TEST_F(Window, StartKeepsUnsavedEditsForOk)
{
    config.writeString(u"LINHAS_1e2", u"DeviceName", u"Placa");
    config.writeString(u"LINHAS_1e2", u"SelectIndexSource", u"1");
    for (bool edited : {false, true}) {
        SCOPED_TRACE(edited);
        auto monitor = make(0);
        int applies = 0;
        MonitorWindowActions actions;
        actions.apply = [&] { return ++applies, true; };
        MonitorWindow window(*monitor, {"Tivorline"}, actions);
        window.show();
        if (edited) {
            QLineEdit *ddd = nullptr;
            for (QLineEdit *e : window.findChildren<QLineEdit *>()) {
                if (e->validator() && e->maxLength() > 9 && e->text() == monitor->settings().dddLocal)
                    ddd = e;
            }
            ASSERT_NE(ddd, nullptr);
            ddd->clear();
            type(ddd, "47");
        }
        button(window, "Iniciar")->click();
        EXPECT_EQ(window.applyButton()->isEnabled(), edited);
        button(window, "Ok")->click();
        EXPECT_EQ(applies, edited ? 1 : 0);
        EXPECT_FALSE(window.isVisible());
        monitor->Stop();
    }
}

// Each monitor's audio page: the detector's title, "Auto-Config Windows"
// (an edit to apply) and each line's state name.
TEST_F(Window, TheAudioPageShowsTheDetectorAutoConfigAndLineStates)
{
    global.writeString(u"LINHAS_3e4", u"CheckAutoConfig", u"0");
    for (int pair : {0, 1, 2}) {
        SCOPED_TRACE(pair);
        auto monitor = make(pair);
        MonitorWindow window(*monitor, {"Tivorline"}, {});
        EXPECT_TRUE(texts(window).contains("Controle do Detector DTMF/FSK"));
        auto *autoConfig = window.findChild<QCheckBox *>("CheckAutoConfig");
        ASSERT_NE(autoConfig, nullptr);
        EXPECT_EQ(autoConfig->text(), "Auto-Config Windows");
        EXPECT_EQ(autoConfig->isChecked(), pair != 1); // default on
        autoConfig->click();
        EXPECT_EQ(monitor->settings().checkAutoConfig, autoConfig->isChecked());
        EXPECT_TRUE(window.applyButton()->isEnabled());
        for (int line : {1, 2}) {
            auto *state = window.findChild<QLabel *>(QString("lbStatusCH%1").arg(line));
            ASSERT_NE(state, nullptr);
            monitor->statusLabel(line).setText(QString::fromUtf8("Tocando..."));
            EXPECT_EQ(state->text(), QString::fromUtf8("Tocando..."));
        }
    }
}

// With one line the second line's name box, its label and its diagnostics
// go and the one-line hint shows; the flash option is the Control-Hook
// adapter's. The monitors of lines 3-6 choose the count with two buttons.
TEST_F(Window, TheAdapterTypeShowsTheLinesItServes)
{
    const QString hint = QString::fromUtf8("Você selecionou: \"MICROFONE\". Neste caso: somente 1 linha (para 2 linhas "
                                           "você deve selecionar \"Line In\", \"Entrada\" ou \"Entrada de linha\").");
    const struct {
        int pair, choice;
        bool twoLines, flash;
    } rows[] = {{0, 0, false, false}, {0, 1, true, false}, {0, 2, true, true},
                {1, 0, false, false}, {1, 1, true, false}, {2, 0, false, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << row.pair << " " << row.choice);
        auto monitor = make(row.pair);
        MonitorWindow window(*monitor, {"Tivorline"}, {});
        if (row.pair == 0) {
            auto *adapter = window.findChild<QComboBox *>("CBTipoAdp");
            ASSERT_NE(adapter, nullptr);
            adapter->setCurrentIndex(row.choice);
            emit adapter->activated(row.choice);
        } else {
            auto *count = window.findChild<QGroupBox *>("RGQtdLinhas");
            ASSERT_NE(count, nullptr);
            EXPECT_EQ(count->title(), "Quantidade de linhas nesta placa");
            const QList<QRadioButton *> choices = count->findChildren<QRadioButton *>();
            ASSERT_EQ(choices.size(), 2);
            for (const QComboBox *list : window.findChildren<QComboBox *>())
                EXPECT_EQ(list->findText("1 Linha"), -1); // not a drop-down
            choices[row.choice]->click();
        }
        EXPECT_EQ(monitor->settings().adapterPosition, row.choice);
        EXPECT_TRUE(window.applyButton()->isEnabled());
        QGroupBox *lineTwo = nullptr;
        QLineEdit *nameTwo = nullptr;
        for (QGroupBox *g : window.findChildren<QGroupBox *>()) {
            if (g->title() == QString::fromUtf8("Diagnósticos e testes Linha 2"))
                lineTwo = g;
        }
        for (QLineEdit *e : window.findChildren<QLineEdit *>()) {
            if (e->text() == "Linha 2")
                nameTwo = e;
        }
        ASSERT_TRUE(lineTwo && nameTwo);
        EXPECT_EQ(lineTwo->isHidden(), !row.twoLines);
        EXPECT_EQ(nameTwo->isHidden(), !row.twoLines);
        QLabel *hintLabel = nullptr;
        QLabel *nameLabel = nullptr;
        for (QLabel *l : window.findChildren<QLabel *>()) {
            if (l->text() == hint)
                hintLabel = l;
            if (l->text() == QString("Nome da linha %1").arg(2 * row.pair + 2))
                nameLabel = l;
        }
        ASSERT_TRUE(hintLabel && nameLabel);
        EXPECT_EQ(hintLabel->isHidden(), row.twoLines);
        EXPECT_EQ(nameLabel->isHidden(), !row.twoLines);
        if (row.pair == 0) {
            EXPECT_EQ(window.findChild<QWidget *>("FlashOption")->isHidden(), !row.flash);
        }
        monitor->Stop();
    }
    // As stored: one line at the next start too.
    global.writeString(u"LINHAS_1e2", u"CBTipoAdp", u"0");
    auto monitor = make(0);
    MonitorWindow window(*monitor, {"Tivorline"}, {});
    for (QLineEdit *e : window.findChildren<QLineEdit *>()) {
        if (e->text() == "Linha 2") {
            EXPECT_TRUE(e->isHidden());
        }
    }
}

// A card chosen on a monitor of lines 3-6 serves two lines: the window
// shows the count the device change chose, and line 2 with it.
TEST_F(Window, ADeviceChangeShowsTheLineCountItChose)
{
    auto monitor = make(1);
    monitor->settings().adapterPosition = -1; // no count chosen yet
    MonitorWindowActions actions;
    actions.devices = [] { return QStringList{"Placa 2"}; };
    actions.deviceChanged = [&](const QString &device) {
        monitor->settings().deviceName = device;
        monitor->settings().adapterPosition = 1; // as the program's device change does
    };
    MonitorWindow window(*monitor, {"Tivorline"}, actions);
    auto *devices = window.findChild<QComboBox *>("CbDevices");
    ASSERT_NE(devices, nullptr);
    devices->addItem("Placa 2");
    devices->setCurrentIndex(devices->findText("Placa 2"));
    emit devices->activated(devices->currentIndex());
    const QList<QRadioButton *> choices = window.findChild<QGroupBox *>("RGQtdLinhas")->findChildren<QRadioButton *>();
    ASSERT_EQ(choices.size(), 2);
    EXPECT_FALSE(choices[0]->isChecked());
    EXPECT_TRUE(choices[1]->isChecked());
    for (QGroupBox *g : window.findChildren<QGroupBox *>()) {
        if (g->title() == QString::fromUtf8("Diagnósticos e testes Linha 2")) {
            EXPECT_FALSE(g->isHidden());
        }
    }
    monitor->Stop();
}

// The side bar shows the page in view: its button down, the others up,
// and none down for the tests page, which it does not list.
TEST_F(Window, TheSideBarShowsThePageInView)
{
    auto monitor = make(0);
    MonitorWindow window(*monitor, {"Tivorline"}, {});
    auto click = [&](const QString &caption) {
        for (QAbstractButton *b : window.findChildren<QAbstractButton *>()) {
            if (b->text() == caption)
                b->click();
        }
    };
    auto down = [&] {
        QStringList names;
        for (QToolButton *b : window.findChildren<QToolButton *>()) {
            if (b->isChecked())
                names << b->text();
        }
        return names;
    };
    const struct {
        const char *click, *down;
    } rows[] = {{"Serviço TCP/ IP", "Serviço TCP/ IP"},
                {"Testes", nullptr},
                {"Gravação automática", "Gravação automática"},
                {"Gravação automática", "Gravação automática"},
                {"Áudio", "Áudio"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.click);
        click(QString::fromUtf8(row.click));
        EXPECT_EQ(down(), row.down ? QStringList{QString::fromUtf8(row.down)} : QStringList());
    }
}

// The window fits the screen's free area, centred, its bottom buttons on
// the screen; a page larger than that scrolls.
TEST_F(Window, TheWindowFitsTheScreenCentredWithItsButtonsReachable)
{
    for (int pair : {0, 1}) {
        SCOPED_TRACE(pair);
        auto monitor = make(pair);
        MonitorWindow window(*monitor, {"Tivorline"}, {});
        window.show();
        const QRect free = window.screen()->availableGeometry();
        EXPECT_TRUE(free.contains(window.geometry())) ;
        EXPECT_LE(std::abs(window.geometry().center().x() - free.center().x()), 2);
        for (const char *caption : {"Ok", "Aplicar", "Cancelar"}) {
            QPushButton *b = button(window, caption);
            const QRect onScreen(b->mapToGlobal(QPoint()), b->size());
            EXPECT_TRUE(free.contains(onScreen)) << caption;
        }
        EXPECT_FALSE(window.findChildren<QScrollArea *>().isEmpty());
        EXPECT_LE(window.minimumSizeHint().height(), free.height());
        window.hide();
    }
}

} // namespace
