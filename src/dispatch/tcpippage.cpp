/*
 * Builds the TCP/IP settings page and keeps its widgets, the monitor's settings and the links'
 * text fields in step. Each tick or edit writes straight into MonitorSettings, or into a link's
 * TextField, and then calls actions_.edited; the page saves nothing itself. bindEdit ties each
 * line's four address and port boxes to that link's LinkBoxes in both directions, so text set by
 * the links shows up here and typing reaches the link. refresh pulls every tick and the connection
 * status back from the settings and links; it runs once at the end of construction.
 */
#include "tcpippage.h"

#include "monitorlinks.h"

#include "platform/errorreports.h"
#include "platform/profilefile.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace tivor::dispatch {

namespace {

std::size_t at(int line)
{
    return static_cast<std::size_t>(line - 1);
}

} // namespace

TcpIpPage::TcpIpPage(const monitor::MonitorTraits &traits, monitor::MonitorSettings &settings, MonitorLinks &links,
                     TcpIpPageActions actions, QWidget *parent)
    : QWidget(parent), traits_(traits), settings_(settings), links_(links), actions_(std::move(actions))
{
    auto *layout = new QVBoxLayout(this);
    auto *groups = new QHBoxLayout;
    groups->addWidget(makeLineGroup(1));
    groups->addWidget(makeLineGroup(2));
    layout->addLayout(groups);

    manualIp_ = new QCheckBox(QStringLiteral("Inserir IP Manulamente"), this);
    // Manual entry only decides whether the own-address boxes are read-only, so both lines' boxes
    // are updated.
    connect(manualIp_, &QCheckBox::clicked, this, [this](bool on) {
        settings_.chkIpManual = on;
        for (int line = 1; line <= 2; ++line)
            enableLineBoxes(line);
        if (actions_.edited)
            actions_.edited();
    });
    layout->addWidget(manualIp_);

    // The event switches, valid for both lines.
    auto *events = new QGroupBox(QStringLiteral(" Eventos a serem enviados aos Repeaters - válidos para ambas as linhas  "),
                                 this);
    auto *eventsLayout = new QVBoxLayout(events);
    // Each switch pairs a caption with the settings flag it shows. The lambda writes through that
    // pointer, so the box and the setting stay in step without further lookup.
    const std::pair<const char *, bool *> switches[] = {
        {"Teclas DTMF, digitadas e recebidas, em tempo real", &settings_.chkSendDtmf},
        {"Número identificado formatado -> tipo+ddd+fone: x(xx)xxxx-xxxx ", &settings_.chkSendFormatado},
        {"Número chamado (chamadas efetuadas)", &settings_.chkNumeroDiscado},
        {"DDD+Fone sem formatação (para pesquisa em base de dados)", &settings_.chkIndexPhone},
        {"RING (toque da campainha) e DIALTONE (tom de discar) ", &settings_.chkRing},
        {"Nome do arquivo da gravação em curso (não será enviado o arquivo !)", &settings_.chkNameFile},
    };
    for (const auto &[caption, value] : switches) {
        auto *box = new QCheckBox(QString::fromUtf8(caption), events);
        box->setChecked(*value);
        connect(box, &QCheckBox::clicked, this, [this, value](bool on) {
            *value = on;
            if (actions_.edited)
                actions_.edited();
        });
        eventsLayout->addWidget(box);
    }
    layout->addWidget(events);

    // The text-file row is only built for monitors whose traits say they have text files.
    if (traits_.hasTextFiles) {
        auto *textRow = new QHBoxLayout;
        auto *text = new QCheckBox(QStringLiteral("Gerar arquivos txt com o nº  identificado"), this);
        text->setObjectName(QStringLiteral("CheckTexto"));
        text->setChecked(settings_.checkTexto);
        connect(text, &QCheckBox::clicked, this, [this](bool on) {
            settings_.checkTexto = on;
            if (actions_.edited)
                actions_.edited();
        });
        auto *configure = new QPushButton(QStringLiteral("Configurar aquivo texto"), this);
        connect(configure, &QPushButton::clicked, this, [this] {
            if (actions_.openTextFiles)
                actions_.openTextFiles();
        });
        textRow->addWidget(text);
        textRow->addWidget(configure);
        textRow->addStretch();
        layout->addLayout(textRow);
    }
    layout->addStretch();
    // Sets the line ticks, status labels and enabled states from the current settings and links.
    refresh();
}

QWidget *TcpIpPage::makeLineGroup(int line)
{
    // n is the line's absolute number, used in the group title and for the default ports; line is
    // the page's own 1 or 2.
    const int n = traits_.lines[at(line)].absoluteLine;
    LineWidgets &w = lines_[at(line)];
    LinkBoxes &b = links_.boxes(line);
    auto *group = new QGroupBox(QStringLiteral(" Linha %1 ").arg(n), this);
    auto *form = new QFormLayout(group);
    w.tcp = new QCheckBox(QStringLiteral("Ativar o envio por TCP/IP "), group);
    w.tcp->setObjectName(QStringLiteral("ChBoxTCP%1").arg(line));
    w.sameHost = new QCheckBox(QStringLiteral("Usar somente o host local (127.0.0.1)"), group);
    w.sameHost->setObjectName(QStringLiteral("chkSameIP%1").arg(line));
    // The validators limit characters and length only: up to five digits for a port, and up to
    // fifteen digits and dots for an address, without checking the address's form.
    const auto *digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), group);
    const auto *address = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]{0,15}")), group);
    w.ownPort = new QLineEdit(group);
    w.ownPort->setObjectName(QStringLiteral("edPortLocal%1").arg(line));
    w.ownPort->setValidator(digits);
    w.ownPort->setAlignment(Qt::AlignRight);
    w.ownAddress = new QLineEdit(group);
    w.ownAddress->setObjectName(QStringLiteral("EditIPLocal%1").arg(line));
    w.ownAddress->setValidator(address);
    w.peerAddress = new QLineEdit(group);
    w.peerAddress->setValidator(address);
    w.peerPort = new QLineEdit(group);
    w.peerPort->setObjectName(QStringLiteral("edPortReceive%1").arg(line));
    w.peerPort->setValidator(digits);
    w.peerPort->setAlignment(Qt::AlignRight);
    w.status = new QLabel(group);
    // bindEdit first copies the field's current text into the box, so the box starts with what the
    // link holds.
    bindEdit(w.ownPort, b.ownPort);
    bindEdit(w.ownAddress, b.ownAddress);
    bindEdit(w.peerAddress, b.peerAddress);
    bindEdit(w.peerPort, b.peerPort);
    form->addRow(w.tcp);
    form->addRow(w.sameHost);
    form->addRow(QStringLiteral("Receber pela porta local:"), w.ownPort);
    form->addRow(QStringLiteral("IP Local:"), w.ownAddress);
    form->addRow(QStringLiteral("IP remoto"), w.peerAddress);
    form->addRow(QStringLiteral("Porta remota"), w.peerPort);
    auto *list = new QPushButton(QStringLiteral("Listagem de IP's para envio"), group);
    connect(list, &QPushButton::clicked, this, [this, line] {
        if (actions_.openAddressList)
            actions_.openAddressList(line);
    });
    form->addRow(list);
    form->addRow(w.status);

    connect(w.tcp, &QCheckBox::clicked, this, [this, line](bool on) { tcpClicked(line, on); });
    connect(w.sameHost, &QCheckBox::clicked, this, [this, line](bool on) {
        settings_.chkSameIp[at(line)] = on;
        if (on) {
            const QString local = QStringLiteral("127.0.0.1");
            links_.boxes(line).ownAddress.setText(local);
            settings_.editIpLocal[at(line)] = local;
            links_.boxes(line).peerAddress.setText(local);
        }
        if (actions_.edited)
            actions_.edited();
    });
    // The ports stored are the numbers in the boxes, else the defaults.
    // An edited port is a setting to apply.
    connect(w.ownPort, &QLineEdit::textEdited, this, [this, line](const QString &text) {
        const int n = traits_.lines[at(line)].absoluteLine;
        // An empty box parses to nothing, so the line's default port is stored instead, while the
        // box itself stays empty.
        settings_.localPort[at(line)] = parseProfileInteger(text).value_or(monitor::defaultLocalPort(n));
        if (actions_.edited)
            actions_.edited();
    });
    connect(w.peerPort, &QLineEdit::textEdited, this, [this, line](const QString &text) {
        const int n = traits_.lines[at(line)].absoluteLine;
        settings_.remotePort[at(line)] = parseProfileInteger(text).value_or(monitor::defaultRemotePort(n));
        if (actions_.edited)
            actions_.edited();
    });
    // The own address reaches the settings on every keystroke, without calling edited.
    connect(w.ownAddress, &QLineEdit::textEdited, this,
            [this, line](const QString &text) { settings_.editIpLocal[at(line)] = text; });
    return group;
}

void TcpIpPage::bindEdit(QLineEdit *edit, monitor::TextField &field)
{
    edit->setText(field.text());
    connect(&field, &monitor::TextField::changed, edit, [edit](const QString &text) {
        // The comparison skips setText when the text is already there, so a change that came from
        // typing in this box does not reset its cursor.
        if (edit->text() != text)
            edit->setText(text);
    });
    // textEdited fires only for user edits and not for setText, so the two connections do not feed
    // each other.
    connect(edit, &QLineEdit::textEdited, &field, &monitor::TextField::setText);
}

void TcpIpPage::tcpClicked(int line, bool on)
{
    // The setting is stored before the links are told. refresh then runs so the tick and status
    // show the state the link ended up in, including after the error handler switched it off.
    settings_.tcpIp[at(line)] = on;
    // A port another program holds goes to the program's error handler,
    // which switches the line off again.
    try {
        links_.ChBoxTCPClick(line);
    } catch (const std::exception &error) {
        reportError(error);
    }
    refresh();
    if (actions_.edited)
        actions_.edited();
}

void TcpIpPage::enableLineBoxes(int line)
{
    LineWidgets &w = lines_[at(line)];
    // The port and peer-address boxes follow the line's TCP switch. The own address stays enabled
    // but is read-only unless manual IP entry is ticked.
    const bool on = settings_.tcpIp[at(line)];
    w.ownPort->setEnabled(on);
    w.peerPort->setEnabled(on);
    w.peerAddress->setEnabled(on);
    w.ownAddress->setReadOnly(!settings_.chkIpManual);
}

void TcpIpPage::refresh()
{
    for (int line = 1; line <= 2; ++line) {
        LineWidgets &w = lines_[at(line)];
        w.tcp->setChecked(settings_.tcpIp[at(line)]);
        w.sameHost->setChecked(settings_.chkSameIp[at(line)]);
        const repeater::TTivorRepeater &link = links_.link(line);
        // Only a link that is up shows a status; otherwise the label is emptied.
        w.status->setText(link.LinkUp() ? QStringLiteral("Conectado") : QString());
        enableLineBoxes(line);
    }
    manualIp_->setChecked(settings_.chkIpManual);
}

} // namespace tivor::dispatch
