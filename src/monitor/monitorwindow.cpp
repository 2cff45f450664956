/*
 * Builds and runs the settings dialog of one line-pair monitor. A side bar and bottom buttons pick
 * pages in a stacked widget, and showPage uses each Page value as a stack index. Edit controls
 * hold references into the monitor's MonitorSettings: they write each change there at once and
 * call settingsEdited, which enables "Aplicar". Read-only boxes mirror the monitor's TextFields
 * through bind. Device lists, saving, removal, help and volume go through the optional callbacks
 * in actions_. Each show reloads the lists and refreshes the buttons, and each hide returns to the
 * audio page.
 */
#include "monitorwindow.h"

#include "celvoxpage.h"
#include "linemonitor.h"

#include "platform/dialogs.h"
#include "platform/dialogsetup.h"
#include "platform/platformflags.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tivor::monitor {

namespace {

// Used for the boxes that bind ties to a TextField: the user cannot type in them, so their text
// changes only through that field's changed signal.
QLineEdit *readOnlyBox(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    return edit;
}

// The box holds a reference to value, so value must outlive the box; every caller passes a member
// of monitor_.settings(). The box is ticked before the handler is connected, so showing the stored
// state does not count as an edit. Each toggle then writes the settings field at once and enables
// "Aplicar"; the file is written only later.
QCheckBox *optionBox(const QString &caption, bool &value, MonitorWindow *window)
{
    auto *box = new QCheckBox(caption, window);
    box->setChecked(value);
    QObject::connect(box, &QCheckBox::toggled, window, [&value, window](bool on) {
        value = on;
        window->settingsEdited();
    });
    return box;
}

// A line name takes letters, digits and "-" as keys; the blank of the
// names "Linha 1" and "Linha 2" may stay (and be backspaced over), but a
// blank is never typed.
class NoBlankKey : public QObject {
public:
    using QObject::QObject;

protected:
    // Swallows a key press whose text is a single blank by returning true. Every other event goes
    // on to the base filter, so letters, digits, "-" and editing keys still reach the line box.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->text() == u" ")
            return true;
        return QObject::eventFilter(watched, event);
    }
};

// A page that scrolls only when the screen is too small for it: it asks
// for its page's whole size (a plain scroll area asks for a small one).
class PageScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // Adds the vertical scroll bar's width to the page's own hint, so a page that needs the bar
    // keeps its full width beside it. With no page set, the base hint is used.
    QSize sizeHint() const override
    {
        if (!widget())
            return QScrollArea::sizeHint();
        return widget()->sizeHint() + QSize(verticalScrollBar()->sizeHint().width(), 0);
    }
};

// The range is set before the value because a spin box clamps the value to its current range,
// which is 0-99 by default. For example, spinStop's 120 set first would become 99. As in
// optionBox, the value is set before the handler is connected, so loading does not mark an edit.
QSpinBox *spinBox(int minimum, int maximum, int &value, MonitorWindow *window)
{
    auto *spin = new QSpinBox(window);
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    QObject::connect(spin, &QSpinBox::valueChanged, window, [&value, window](int v) {
        value = v;
        window->settingsEdited();
    });
    return spin;
}

} // namespace

// Order matters here. The pages are built before the bottom buttons exist, and their handlers call
// settingsEdited, which uses aplicar_. This works because every control gets its stored value
// before its handler is connected, so no handler runs during construction.
MonitorWindow::MonitorWindow(LineMonitor &monitor, MonitorWindowOptions options, MonitorWindowActions actions,
                             QWidget *parent)
    : QDialog(parent), monitor_(monitor), options_(std::move(options)), actions_(std::move(actions))
{
    const MonitorTraits &traits = monitor_.traits();
    setObjectName(QString::fromLatin1(traits.formClass));
    // For pair 0 this gives " [Linhas 1 e 2]". The same suffix is used in the title, the page
    // headings and the removal messages.
    suffix_ = QStringLiteral(" [%1]").arg(QString::fromUtf8(traits.pairName));
    setWindowTitle(options_.appTitle + suffix_);

    // The side bar: one page at a time, the chosen button down.
    auto *side = new QVBoxLayout;
    // Not exclusive: showPage sets every button, and a page the side bar
    // does not list (the tests page) leaves all of them up.
    auto *group = new QButtonGroup(this);
    group->setExclusive(false);
    const char *const captions[] = {"Áudio", "Serviço TCP/ IP", "Gravação automática", "Arquivo de juda"};
    for (int i = 0; i < 4; ++i) {
        auto *button = new QToolButton(this);
        button->setText(QString::fromUtf8(captions[i]));
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setMinimumWidth(130);
        // Only the three page buttons can be checked and join the group. The fourth opens help for
        // whichever page is showing.
        button->setCheckable(i < 3);
        if (i < 3)
            group->addButton(button, i);
        sideBar_[static_cast<std::size_t>(i)] = button;
        side->addWidget(button);
    }
    side->addStretch();
    connect(sideBar_[0], &QToolButton::clicked, this, [this] { showPage(Audio); });
    connect(sideBar_[1], &QToolButton::clicked, this, [this] { showPage(TcpIp); });
    connect(sideBar_[2], &QToolButton::clicked, this, [this] { showPage(Recording); });
    connect(sideBar_[3], &QToolButton::clicked, this, [this] {
        // Help follows the current stack index. The TCP/IP page opens "Repeater.htm", the
        // recording page "ConfigAutoRec.htm", and any other page (audio, diagnostics, tests,
        // bridge) "ConfigAudio.htm".
        const int page = pages_->currentIndex();
        const QString topic = page == TcpIp       ? QStringLiteral("Repeater.htm")
                              : page == Recording ? QStringLiteral("ConfigAutoRec.htm")
                                                  : QStringLiteral("ConfigAudio.htm");
        if (actions_.help)
            actions_.help(topic);
    });

    // The order of addWidget fixes each page's stack index, and showPage and setTcpIpPage rely on
    // it through the Page values.
    pages_ = new QStackedWidget(this);
    pages_->addWidget(makeAudioPage());
    pages_->addWidget(makeRecordingPage());
    pages_->addWidget(makeDiagnosticsPage());
    // The TCP/IP page starts as an empty placeholder; setTcpIpPage swaps in the real content
    // later.
    tcpIpPage_ = titled(QStringLiteral("Repeaters ") + suffix_, new QWidget(this));
    pages_->addWidget(tcpIpPage_);
    pages_->addWidget(makeTestsPage());
    // Kept so that addBridgePage, called right below, can insert its button into the side bar
    // before the help button.
    side_ = side;
    if (monitor_.bridge())
        addBridgePage();

    // The bottom buttons.
    auto *bottom = new QHBoxLayout;
    if (options_.diagnostics) {
        auto *diagnostics = new QPushButton(QStringLiteral("Diagnósticos"), this);
        connect(diagnostics, &QPushButton::clicked, this, [this] { showPage(Diagnostics); });
        bottom->addWidget(diagnostics);
    }
    if (traits.hasTestsPage) {
        auto *tests = new QPushButton(QStringLiteral("Testes"), this);
        connect(tests, &QPushButton::clicked, this, [this] { showPage(Tests); });
        bottom->addWidget(tests);
    }
    bottom->addStretch();
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    iniciar_ = new QPushButton(QStringLiteral("Iniciar"), this);
    parar_ = new QPushButton(QStringLiteral("Parar"), this);
    aplicar_ = new QPushButton(QStringLiteral("Aplicar"), this);
    auto *ok = new QPushButton(QStringLiteral("Ok"), this);
    for (QPushButton *b : {cancelar, iniciar_, parar_, aplicar_, ok})
        bottom->addWidget(b);
    // Starts disabled. Only settingsEdited enables it, and a successful apply, "Ok" or a removal
    // disables it again.
    aplicar_->setEnabled(false);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(iniciar_, &QPushButton::clicked, this, &MonitorWindow::IniciarClick);
    connect(parar_, &QPushButton::clicked, this, &MonitorWindow::PararClick);
    connect(aplicar_, &QPushButton::clicked, this, &MonitorWindow::AplicarClick);
    connect(ok, &QPushButton::clicked, this, &MonitorWindow::OkClick);
    // When capture stops without "Parar", this signal still brings Iniciar, Parar and the adapter
    // control up to date.
    connect(&monitor_, &LineMonitor::captureStopped, this, &MonitorWindow::refreshButtons);

    auto *body = new QHBoxLayout;
    body->addLayout(side);
    body->addWidget(pages_, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(bottom);
    // The stored adapterPosition decides at once whether line two's name, group and the one-line
    // hint show.
    showPage(Audio);
    showLineCount(monitor_.settings().adapterPosition);
    refreshButtons();
    setUpDialog(this);
}

// Puts content under a bold title at 1.2 times the label's font size, inside a frameless
// PageScroll. The scroll area takes ownership of content, and the returned page is what the stack
// holds.
QWidget *MonitorWindow::titled(const QString &title, QWidget *content)
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *label = new QLabel(title, page);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    label->setFont(font);
    layout->addWidget(label);
    // A page taller or wider than the screen scrolls.
    auto *scroll = new PageScroll(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
    return page;
}

QWidget *MonitorWindow::makeAudioPage()
{
    MonitorSettings &s = monitor_.settings();
    const MonitorTraits &traits = monitor_.traits();
    auto *content = new QWidget(this);
    auto *form = new QFormLayout;

    devices_ = new QComboBox(content);
    devices_->setObjectName(QStringLiteral("CbDevices"));
    deviceId_ = new QLabel(content);
    auto *deviceRow = new QHBoxLayout;
    deviceRow->addWidget(devices_, 1);
    deviceRow->addWidget(deviceId_);
    form->addRow(QStringLiteral("Placa de som"), deviceRow);
    inUse_ = new QLabel(QStringLiteral("Esta placa já está em uso ! Selecione outra."), content);
    inUse_->setStyleSheet(QStringLiteral("background: red; color: white; padding: 2px"));
    inUse_->hide();
    form->addRow(inUse_);

    inputs_ = new QComboBox(content);
    inputs_->setObjectName(QStringLiteral("CBList"));
    // On platforms where kSelectsRecordingInput is false, the input list stays hidden and its row
    // has no caption, but it is still filled and read by reloadLists.
    inputs_->setVisible(kSelectsRecordingInput);
    form->addRow(kSelectsRecordingInput ? QStringLiteral("Entrada de gravação") : QString(), inputs_);

    if (traits.hasAdapterChoice) {
        auto *adapter = new QComboBox(content);
        adapter->setObjectName(QStringLiteral("CBTipoAdp"));
        adapter->addItems({QStringLiteral("1 Linha simples"), QStringLiteral("2 Linhas simples"),
                           QStringLiteral("2 Linhas USB (Control Hook)")});
        // A stored position of -1 leaves the list with no entry selected.
        adapter->setCurrentIndex(s.adapterPosition);
        connect(adapter, &QComboBox::activated, this, &MonitorWindow::adapterChanged);
        adapter_ = adapter;
        form->addRow(QStringLiteral("Adaptador"), adapter_);
    } else {
        // One or two lines on this card.
        auto *box = new QGroupBox(QStringLiteral("Quantidade de linhas nesta placa"), content);
        box->setObjectName(QStringLiteral("RGQtdLinhas"));
        auto *row = new QHBoxLayout(box);
        auto *choice = new QButtonGroup(box);
        for (int i = 0; i < 2; ++i) {
            auto *radio = new QRadioButton(i == 0 ? QStringLiteral("1 Linha") : QStringLiteral("2 Linhas"), box);
            radio->setChecked(i == s.adapterPosition); // none until the user or a device change chooses
            choice->addButton(radio, i);
            row->addWidget(radio);
        }
        row->addStretch();
        // The radio ids 0 and 1 go straight to adapterChanged as the adapter position, so "1
        // Linha" is 0 and "2 Linhas" is 1.
        connect(choice, &QButtonGroup::idClicked, this, &MonitorWindow::adapterChanged);
        adapter_ = box;
        form->addRow(adapter_);
    }
    oneLineHint_ = new QLabel(QStringLiteral("Você selecionou: \"MICROFONE\". Neste caso: somente 1 linha (para 2 linhas "
                                             "você deve selecionar \"Line In\", \"Entrada\" ou \"Entrada de linha\")."),
                              content);
    oneLineHint_->setObjectName(QStringLiteral("LabelUmaLinha"));
    oneLineHint_->setWordWrap(true);
    form->addRow(oneLineHint_);
    // The flash of the Control-Hook adapter: within the wait, a flash does
    // not end the call.
    QWidget *flash = nullptr;
    if (traits.hasHookSignalMode) {
        flash = new QWidget(content);
        flash->setObjectName(QStringLiteral("FlashOption"));
        auto *row = new QHBoxLayout(flash);
        row->setContentsMargins(0, 0, 0, 0);
        // flashEnabled and spinFlash are not written to a file. Both controls also call
        // applySettings so a running monitor takes the new flash at once. optionBox and spinBox
        // connect their handlers first, so the settings field is already written when
        // applySettings runs.
        QCheckBox *box = optionBox(QStringLiteral("Minha linha possui FLASH ->"), s.flashEnabled, this);
        QSpinBox *wait = spinBox(50, 5000, s.spinFlash, this);
        wait->setObjectName(QStringLiteral("SpinFlash"));
        connect(box, &QCheckBox::toggled, this, [this] { monitor_.applySettings(); });
        connect(wait, &QSpinBox::valueChanged, this, [this] { monitor_.applySettings(); });
        row->addWidget(box);
        row->addWidget(new QLabel(QStringLiteral("Tempo Flash"), flash));
        row->addWidget(wait);
        row->addWidget(new QLabel(QStringLiteral("ms (não finalizar chamada com o Flash)"), flash));
        // Only position 2, the Control-Hook adapter, shows the flash row. showLineCount keeps this
        // true after later changes.
        flash->setVisible(s.adapterPosition == 2);
        form->addRow(flash);
        flash_ = flash;
    }

    volume_ = new QSlider(Qt::Horizontal, content);
    volume_->setRange(0, 100);
    // A stored volume below the minimum is shown at the minimum. For example, a stored 0 shows as
    // 3. The value is set before the handler exists, so loading sends nothing to the mixer.
    volume_->setValue(std::max(kMinimumVolume, s.volume));
    // The automatic volume moves the slider; the mixer already has it.
    connect(&monitor_, &LineMonitor::volumeToMixer, volume_, [this](int value) {
        const QSignalBlocker quiet(volume_);
        volume_->setValue(value);
        volumeLabel_->setText(QStringLiteral("%1%").arg(value));
    });
    volumeLabel_ = new QLabel(QStringLiteral("%1%").arg(volume_->value()), content);
    auto *volumeRow = new QHBoxLayout;
    volumeRow->addWidget(volume_, 1);
    volumeRow->addWidget(volumeLabel_);
    form->addRow(QStringLiteral("Volume (tom de discar entre -10 e -15 dB)"), volumeRow);
    // With no device stored, the slider moves but nothing is stored or sent. A value below the
    // minimum is pushed back up, and the second run of this handler does the work. For example,
    // dragging to 1 gives setValue(3), which stores 3, shows "3%" and calls volumeChanged(3).
    connect(volume_, &QSlider::valueChanged, this, [this](int value) {
        if (monitor_.settings().deviceName.isEmpty())
            return;
        if (value < kMinimumVolume) {
            volume_->setValue(kMinimumVolume); // runs this handler again
            return;
        }
        monitor_.settings().volume = value;
        volumeLabel_->setText(QStringLiteral("%1%").arg(value));
        if (actions_.volumeChanged)
            actions_.volumeChanged(value);
        settingsEdited();
    });
    form->addRow(optionBox(QStringLiteral("Para ajustar automático: marque e tire o fone do gancho (linha 1)"),
                           s.autoVolume, this));
    // Read by this monitor's sound-card options window.
    QCheckBox *autoConfig = optionBox(QStringLiteral("Auto-Config Windows"), s.checkAutoConfig, this);
    autoConfig->setObjectName(QStringLiteral("CheckAutoConfig"));
    form->addRow(autoConfig);
    // The red box: the level of the last dial tone read.
    auto *dialToneLevel = new QLineEdit(content);
    dialToneLevel->setObjectName(QStringLiteral("edDBMestre"));
    dialToneLevel->setReadOnly(true);
    dialToneLevel->setStyleSheet(QStringLiteral("background: red; color: white"));
    // The box starts with the field's current text and then follows it.
    bind(dialToneLevel, monitor_.dialToneLevel());
    form->addRow(QStringLiteral("dB"), dialToneLevel);

    // Line names: letters, digits and "-", at most 9 (no character that
    // leads out of the recording folder, also when pasted).
    const auto *nameRule = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9 -]{0,9}")), this);
    auto *noBlank = new NoBlankKey(this);
    for (int line = 1; line <= 2; ++line) {
        // A reference into lineNames_, so the new box is stored where makeLineGroup and
        // showLineCount find it.
        QLineEdit *&name = lineNames_[static_cast<std::size_t>(line - 1)];
        name = new QLineEdit(s.lineName[static_cast<std::size_t>(line - 1)], content);
        name->setValidator(nameRule);
        name->installEventFilter(noBlank);
        name->setMaxLength(9);
        // textEdited fires only on user input, so loading the stored name does not mark an edit.
        // The group title in makeLineGroup uses textChanged instead and follows every change.
        connect(name, &QLineEdit::textEdited, this, [this, line](const QString &text) {
            monitor_.settings().lineName[static_cast<std::size_t>(line - 1)] = text;
            settingsEdited();
        });
        form->addRow(QStringLiteral("Nome da linha %1").arg(traits.lines[static_cast<std::size_t>(line - 1)].absoluteLine),
                     name);
        // The label is kept so that showLineCount can hide line two's whole row, not just its box.
        if (line == 2)
            lineTwoName_ = form->labelForField(name);
    }
    auto *ddd = new QLineEdit(s.dddLocal, content);
    // At most two digits, and empty is allowed.
    ddd->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), ddd));
    connect(ddd, &QLineEdit::textEdited, this, [this](const QString &text) {
        monitor_.settings().dddLocal = text;
        settingsEdited();
    });
    form->addRow(QStringLiteral("DDD local"), ddd);

    remover_ = new QPushButton(QStringLiteral("Remover ") + suffix_, content);
    connect(remover_, &QPushButton::clicked, this, &MonitorWindow::RemoverClick);
    form->addRow(remover_);

    // Choosing a device first calls deviceChanged, which may change the settings. The adapter
    // choice, the in-use panel and the lists are then read back from the settings. If the stored
    // deviceName differs from the chosen text, the device was not taken, and the red panel shows.
    // An empty choice does nothing.
    connect(devices_, &QComboBox::activated, this, [this](int) {
        const QString device = devices_->currentText();
        if (device.isEmpty())
            return;
        if (actions_.deviceChanged)
            actions_.deviceChanged(device);
        showAdapterChoice();
        // The device may be in use by another monitor: the panel then shows.
        inUse_->setVisible(monitor_.settings().deviceName != device);
        reloadLists();
        settingsEdited();
        refreshButtons();
    });
    // The input's index is stored at once and passed to inputChanged. reloadLists later selects
    // this same index.
    connect(inputs_, &QComboBox::activated, this, [this](int index) {
        monitor_.settings().selectIndexSource = index;
        if (actions_.inputChanged)
            actions_.inputChanged(index);
        settingsEdited();
        refreshButtons();
    });

    auto *lines = new QHBoxLayout;
    lines->addWidget(makeLineGroup(1));
    // Kept so that showLineCount can hide line two's diagnostics with one line.
    lineTwoGroup_ = makeLineGroup(2);
    lines->addWidget(lineTwoGroup_);
    auto *layout = new QVBoxLayout(content);
    auto *detector = new QLabel(QStringLiteral("Controle do Detector DTMF/FSK"), content);
    detector->setObjectName(QStringLiteral("LabelDetector"));
    layout->addWidget(detector);
    layout->addLayout(form);
    layout->addLayout(lines, 1);
    return titled(QStringLiteral("Configurações de áudio ") + suffix_, content);
}

// Must be called after makeAudioPage has created lineNames_, because the title connection at the
// end uses lineNames_[line - 1] as its sender. Each bound box follows one of the line's rule,
// identification or capture fields.
QWidget *MonitorWindow::makeLineGroup(int line)
{
    const std::size_t i = static_cast<std::size_t>(line - 1);
    auto *group = new QGroupBox(QStringLiteral("Diagnósticos e testes ") + monitor_.settings().lineName[i], this);
    auto *form = new QFormLayout(group);
    LineBoxes &b = monitor_.rules(line).boxes();
    IdentificationBoxes &id = monitor_.identification(line).boxes();
    CaptureBoxes &c = monitor_.capture(line).boxes();
    const std::pair<const char *, TextField *> rows[] = {
        {"Status", &b.status},       {"Toques", &b.ring},        {"dB", &b.level},
        {"Frequência 1", &b.freq1},  {"Frequência 2", &b.freq2}, {"Número", &id.digits},
        {"FSK Nome", &c.fskName},    {"FSK Fone", &id.fskNumber}, {"FSK Data", &c.fskDate},
    };
    for (const auto &[caption, field] : rows) {
        QLineEdit *box = readOnlyBox(group);
        bind(box, *field);
        form->addRow(QString::fromUtf8(caption), box);
    }
    // The line's state name, refreshed by the heartbeat.
    auto *state = new QLabel(monitor_.statusLabel(line).text(), group);
    state->setObjectName(QStringLiteral("lbStatusCH%1").arg(line));
    connect(&monitor_.statusLabel(line), &TextField::changed, state, &QLabel::setText);
    form->addRow(QStringLiteral("Estado"), state);
    if (monitor_.traits().hasOffHookLevels) {
        // The user's off-hook level, set near the yellow box's level at rest.
        MonitorSettings &s = monitor_.settings();
        // The range -100 to 10 dB holds the stored default of -55. A change is written to the
        // settings by spinBox and then given to the monitor through applySettings.
        QSpinBox *offHook = spinBox(-100, 10, s.offHook[i], this);
        offHook->setObjectName(QStringLiteral("OffHook%1").arg(line));
        connect(offHook, &QSpinBox::valueChanged, this, [this] { monitor_.applySettings(); });
        form->addRow(QStringLiteral("Off Hook"), offHook);
        QLineEdit *reference = readOnlyBox(group);
        reference->setObjectName(QStringLiteral("edReferencia%1").arg(line));
        reference->setStyleSheet(QStringLiteral("background: yellow"));
        bind(reference, b.reference);
        form->addRow(QStringLiteral("Nível no gancho"), reference);
        QLineEdit *reading = readOnlyBox(group);
        reading->setObjectName(QStringLiteral("edOffHook%1").arg(line));
        bind(reading, b.offHookReading);
        form->addRow(QStringLiteral("Freq:Freq:dB"), reading);
    }
    // As with the off-hook level, a change is written by optionBox first and then given to the
    // running monitor.
    if (monitor_.traits().hasEuropeanFsk) {
        QCheckBox *european = optionBox(QStringLiteral("Ativar FSK padrão Europeu"), monitor_.settings().pEuropeu[i], this);
        european->setObjectName(QStringLiteral("PEuropeu%1").arg(line));
        connect(european, &QCheckBox::toggled, this, [this] { monitor_.applySettings(); });
        form->addRow(european);
    }
    auto *limpar = new QPushButton(QStringLiteral("Limpar"), group);
    connect(limpar, &QPushButton::clicked, this, [this, line] { monitor_.Limpar(line); });
    form->addRow(limpar);
    // Keeps the group's title in step with the line's name box, including text set from code.
    connect(lineNames_[i], &QLineEdit::textChanged, group,
            [group](const QString &name) { group->setTitle(QStringLiteral("Diagnósticos e testes ") + name); });
    return group;
}

// The recording root and recording options. The check boxes and spin boxes write settings
// directly, and "Aplicar" stores them.
QWidget *MonitorWindow::makeRecordingPage()
{
    MonitorSettings &s = monitor_.settings();
    auto *content = new QWidget(this);
    auto *form = new QFormLayout(content);
    folder_ = new QLineEdit(s.editPasta, content);
    auto *choose = new QPushButton(QStringLiteral("..."), content);
    // Typed text is stored exactly as typed; only the folder chooser adds the trailing "/".
    connect(folder_, &QLineEdit::textEdited, this, [this](const QString &text) {
        monitor_.settings().editPasta = text;
        settingsEdited();
    });
    connect(choose, &QPushButton::clicked, this, [this] {
        // An empty result means the chooser was cancelled, and the folder stays as it was.
        const QString chosen = QFileDialog::getExistingDirectory(this, QString(), folder_->text());
        if (chosen.isEmpty())
            return;
        // For example, choosing "C:/Gravacoes" stores "C:/Gravacoes/". A path that already ends in
        // "/" is kept as it is.
        folder_->setText(chosen.endsWith(u'/') ? chosen : chosen + u'/');
        monitor_.settings().editPasta = folder_->text();
        settingsEdited();
    });
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(choose);
    form->addRow(new QLabel(QStringLiteral("Salvar arquivos de gravações em (neste PC ou numa pasta compartilhada na "
                                           "rede local)"),
                            content));
    form->addRow(folderRow);
    form->addRow(optionBox(QStringLiteral("Gravar em modo automático"), s.checkAutoRec, this));
    // Kept so that showEvent can reset it from the settings each time the window opens.
    offHookRecording_ = optionBox(QStringLiteral("Iniciar a gravação ao retirar o fone do gancho"), s.checkOffHook, this);
    form->addRow(offHookRecording_);
    form->addRow(optionBox(QStringLiteral("Ao iniciar uma chamada, finalizar gravação em curso"), s.checkOffDial, this));
    form->addRow(QStringLiteral("Pausar após (segundos de silêncio)"), spinBox(1, 3600, s.spinPause, this));
    form->addRow(QStringLiteral("Finalizar após (segundos de silêncio)"), spinBox(1, 3600, s.spinStop, this));
    form->addRow(QStringLiteral("Excluir gravações com menos de (segundos)"), spinBox(0, 3600, s.spinMin, this));
    auto *privateList = new QPushButton(QStringLiteral("Não gravar os seguintes telefones..."), content);
    connect(privateList, &QPushButton::clicked, this, [this] {
        if (actions_.openPrivateList)
            actions_.openPrivateList();
    });
    form->addRow(privateList);
    // One option per line, captioned with the absolute line number, such as 3 and 4 for the second
    // pair, and stored in chkTipo by the line's place in the pair.
    for (int line = 1; line <= 2; ++line) {
        form->addRow(optionBox(QStringLiteral("Não detectar o tipo de chamada nesta linha (%1)")
                                   .arg(monitor_.traits().lines[static_cast<std::size_t>(line - 1)].absoluteLine),
                               s.chkTipo[static_cast<std::size_t>(line - 1)], this));
    }
    return titled(QStringLiteral("Configurações de gravação ") + suffix_, content);
}

// Reached only through the "Diagnósticos" button, which exists only when options_.diagnostics is
// set. Each line's group shows six read-only boxes that follow the line's fields.
QWidget *MonitorWindow::makeDiagnosticsPage()
{
    auto *content = new QWidget(this);
    auto *lines = new QHBoxLayout(content);
    for (int line = 1; line <= 2; ++line) {
        auto *group = new QGroupBox(QStringLiteral("Linha %1").arg(
                                        monitor_.traits().lines[static_cast<std::size_t>(line - 1)].absoluteLine),
                                    content);
        auto *form = new QFormLayout(group);
        LineBoxes &b = monitor_.rules(line).boxes();
        const std::pair<const char *, TextField *> rows[] = {
            {"Tom", &b.toneLabel},
            {"Gancho", &b.hook},
            {"Silêncio", &b.stopTime},
            {"Referência", &b.reference},
            {"Teclas", &monitor_.capture(line).boxes().keyLog},
            {"Nota", &monitor_.identification(line).boxes().callNote},
        };
        for (const auto &[caption, field] : rows) {
            QLineEdit *box = readOnlyBox(group);
            bind(box, *field);
            form->addRow(QString::fromUtf8(caption), box);
        }
        lines->addWidget(group);
    }
    return titled(QStringLiteral("Diagnósticos ") + suffix_, content);
}

// The values are read from the boxes when "Testar" is clicked; the DDD and phone boxes only start
// from the stored edTesteDdd and edTesteFone. The line is passed as the text "1" or "2", its place
// in the pair.
QWidget *MonitorWindow::makeTestsPage()
{
    auto *content = new QWidget(this);
    auto *form = new QFormLayout(content);
    auto *type = new QLineEdit(QStringLiteral("1"), content);
    type->setObjectName(QStringLiteral("edTesteTipo"));
    type->setMaxLength(1);
    auto *ddd = new QLineEdit(monitor_.settings().edTesteDdd, content);
    ddd->setObjectName(QStringLiteral("edTesteDDD"));
    ddd->setMaxLength(2);
    auto *phone = new QLineEdit(monitor_.settings().edTesteFone, content);
    phone->setObjectName(QStringLiteral("edTesteFone"));
    auto *line = new QComboBox(content);
    line->addItems({QStringLiteral("1"), QStringLiteral("2")});
    form->addRow(QStringLiteral("Tipo"), type);
    form->addRow(QStringLiteral("DDD"), ddd);
    form->addRow(QStringLiteral("Fone"), phone);
    form->addRow(QStringLiteral("Linha"), line);
    auto *testar = new QPushButton(QStringLiteral("Testar"), content);
    connect(testar, &QPushButton::clicked, this, [this, type, ddd, phone, line] {
        monitor_.Testar(type->text(), ddd->text(), phone->text(), line->currentText());
    });
    form->addRow(testar);
    if (options_.testButton)
        form->addRow(new QPushButton(QStringLiteral("Versão TD"), content));
    return titled(QStringLiteral("Testes ") + suffix_, content);
}

// The bridge page comes after the tests page, so no Page value points at it. Its button shows it
// with setCurrentWidget and joins the side bar's non-exclusive group, which sideBar_[0] belongs
// to.
void MonitorWindow::addBridgePage()
{
    QWidget *page = titled(QStringLiteral("Celvox ") + suffix_, new CelvoxPage(monitor_, [this] { settingsEdited(); }, this));
    pages_->addWidget(page);
    auto *button = new QToolButton(this);
    button->setObjectName(QStringLiteral("Celvox"));
    button->setText(QStringLiteral("Celvox"));
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setMinimumWidth(130);
    button->setCheckable(true);
    sideBar_[0]->group()->addButton(button);
    // Before the help button.
    side_->insertWidget(side_->indexOf(sideBar_[3]), button);
    connect(button, &QToolButton::clicked, this, [this, page] { pages_->setCurrentWidget(page); });
}

// Replaces the placeholder TCP/IP page with the given content. Removing the current widget moves
// the stack to another page, so whether the old page was showing is noted first and restored
// afterwards. deleteLater postpones the deletion because this call may come from the old page's
// own handlers.
void MonitorWindow::setTcpIpPage(QWidget *page)
{
    const bool current = pages_->currentWidget() == tcpIpPage_;
    pages_->removeWidget(tcpIpPage_);
    tcpIpPage_->deleteLater();
    tcpIpPage_ = titled(QStringLiteral("Repeaters ") + suffix_, page);
    // Inserted at the TcpIp index so every later page keeps its index.
    pages_->insertWidget(TcpIp, tcpIpPage_);
    if (current)
        pages_->setCurrentIndex(TcpIp);
}

// Copies the field's text once and then follows its changed signal. The edit is the connection's
// context, so the connection ends when the edit is destroyed.
void MonitorWindow::bind(QLineEdit *edit, TextField &field)
{
    edit->setText(field.text());
    connect(&field, &TextField::changed, edit, &QLineEdit::setText);
}

void MonitorWindow::showPage(Page page)
{
    pages_->setCurrentIndex(page);
    // Diagnostics, Tests and any other value give -1, so all three page buttons are left up.
    const int button = page == Audio ? 0 : page == TcpIp ? 1 : page == Recording ? 2 : -1;
    for (int i = 0; i < 3; ++i)
        sideBar_[static_cast<std::size_t>(i)]->setChecked(i == button);
}

void MonitorWindow::selectAudioPanel()
{
    showPage(Audio);
}

void MonitorWindow::selectTcpIpPanel()
{
    showPage(TcpIp);
}

// Marks unsaved edits. It only enables "Aplicar" and writes nothing.
void MonitorWindow::settingsEdited()
{
    aplicar_->setEnabled(true);
}

// Rebuilds both lists from the callbacks and selects the stored device and input. Clearing and
// filling the lists does not emit activated. A stored device missing from the list gives index -1:
// nothing is selected and the ID text is blank. Otherwise, for example, the third entry shows "ID:
// 2".
void MonitorWindow::reloadLists()
{
    const MonitorSettings &s = monitor_.settings();
    devices_->clear();
    if (actions_.devices)
        devices_->addItems(actions_.devices());
    devices_->setCurrentIndex(devices_->findText(s.deviceName));
    inputs_->clear();
    if (actions_.inputs)
        inputs_->addItems(actions_.inputs());
    inputs_->setCurrentIndex(s.selectIndexSource);
    inputs_->setEnabled(!s.deviceName.isEmpty());
    deviceId_->setText(devices_->currentIndex() >= 0 ? QStringLiteral("ID: %1").arg(devices_->currentIndex())
                                                     : QString());
    // Removing the lines needs a stored device.
    remover_->setEnabled(!s.deviceName.isEmpty());
}

void MonitorWindow::refreshButtons()
{
    const bool running = monitor_.captureRunning();
    iniciar_->setEnabled(!running && !monitor_.settings().deviceName.isEmpty());
    parar_->setEnabled(running);
    // The adapter control is disabled while capture runs, so adapterChanged only runs from a
    // stopped monitor, and it then starts capture again.
    adapter_->setEnabled(!running);
}

// An edit not yet applied keeps "Aplicar" enabled across a start, so
// that "Ok" still saves it.
void MonitorWindow::IniciarClick()
{
    monitor_.Start();
    refreshButtons();
}

// Stops capture before changing the position and starts it after, so capture never runs while the
// settings change mid-way. For example, picking "1 Linha" (0) hides line two and shows the
// one-line hint before the restart.
void MonitorWindow::adapterChanged(int index)
{
    // The adapter type: stop, take the new type, start again.
    monitor_.Stop();
    monitor_.settings().adapterPosition = index;
    showLineCount(index);
    settingsEdited();
    monitor_.Start();
    refreshButtons();
}

// The adapter type or line count as the monitor holds it now.
void MonitorWindow::showAdapterChoice()
{
    const int position = monitor_.settings().adapterPosition;
    // The pair with an adapter list uses the combo box, and the others use the radio group. With
    // the radios, a position that has no button (-1 or 2) finds none and changes no tick.
    if (auto *list = qobject_cast<QComboBox *>(adapter_)) {
        list->setCurrentIndex(position);
    } else if (QAbstractButton *choice = adapter_->findChild<QButtonGroup *>()->button(position)) {
        choice->setChecked(true);
    }
    showLineCount(position);
}

// One line: the second line's name and diagnostics go, the one-line hint
// shows; the flash option belongs to the Control-Hook adapter.
void MonitorWindow::showLineCount(int adapterPosition)
{
    // Only position 0 means one line, so an unset position of -1 still shows both lines. For
    // example, -1 hides the hint and shows line two.
    const bool twoLines = adapterPosition != 0;
    for (QWidget *w : {static_cast<QWidget *>(lineNames_[1]), lineTwoName_, lineTwoGroup_}) {
        if (w)
            w->setVisible(twoLines);
    }
    oneLineHint_->setVisible(!twoLines);
    if (flash_)
        flash_->setVisible(adapterPosition == 2);
}

void MonitorWindow::PararClick()
{
    monitor_.Stop();
    refreshButtons();
}

// The saved line count is read before apply runs, because saving changes it. With no apply
// callback, the save counts as failed and "Aplicar" stays enabled.
void MonitorWindow::AplicarClick()
{
    // The line count as last applied, against the one running now.
    const int savedLineCount = monitor_.savedLineCount();
    const bool saved = actions_.apply ? actions_.apply() : false;
    if (saved) {
        aplicar_->setEnabled(false);
        // The restart notice shows only when the window is visible and the running line count
        // differs from the one saved before. An apply from "Ok" while the window is open also
        // counts.
        if (isVisible() && monitor_.lineCount() != savedLineCount && options_.dialogs)
            options_.dialogs->information(QStringLiteral("Configurações"),
                                          QStringLiteral("Configurações salvas com sucesso!\r\n\r\nTalvez seja "
                                                         "necessário reiniciar o PlugIn Tivor Repeaters 6L para que "
                                                         "algumas configurações façam efeito"));
    }
    // Runs whether or not the save succeeded.
    refreshButtons();
}

// Applies pending edits first. "Aplicar" is then disabled and the window accepted even if that
// save failed.
void MonitorWindow::OkClick()
{
    if (aplicar_->isEnabled())
        AplicarClick();
    aplicar_->setEnabled(false);
    accept();
}

void MonitorWindow::RemoverClick()
{
    const QString text = QStringLiteral("Confirma a remoção das linhas: ") + suffix_
                         + QStringLiteral(" ?\r\n\r\nObs:\r\nElas poderão ser readicionadas a qualquer momento "
                                          "clicando\r\nno menu \"Adicionar linhas\" tela principal do aplicativo.");
    // Without a dialogs service, nothing is removed.
    if (!options_.dialogs)
        return;
    // "No" is the default button, so pressing Enter keeps the lines.
    const DialogButton answer = options_.dialogs->show({QStringLiteral("Remoção das linhas ") + suffix_, text,
                                                        DialogIcon::Warning, {DialogButton::Yes, DialogButton::No},
                                                        DialogButton::No});
    if (answer != DialogButton::Yes)
        return;
    // After removeLines, reloadLists shows the settings as the monitor now holds them, including
    // the Remover button's state. close then runs hideEvent.
    if (actions_.removeLines)
        actions_.removeLines();
    aplicar_->setEnabled(false);
    reloadLists();
    close();
}

// The blocker keeps this reset from counting as an edit. The lists are rebuilt on every show, so
// devices added while the window was closed appear.
void MonitorWindow::showEvent(QShowEvent *event)
{
    {
        // A line's set-up block in manual recording unticks the option
        // while the window is closed.
        const QSignalBlocker quiet(offHookRecording_);
        offHookRecording_->setChecked(monitor_.settings().checkOffHook);
    }
    reloadLists();
    refreshButtons();
    QDialog::showEvent(event);
}

void MonitorWindow::hideEvent(QHideEvent *event)
{
    // The next show always opens on the audio page, with its side bar button down.
    showPage(Audio);
    if (actions_.hidden)
        actions_.hidden();
    QDialog::hideEvent(event);
}

} // namespace tivor::monitor
