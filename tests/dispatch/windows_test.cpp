// The dispatch's windows over their lists: the address list of a line
// (insert, duplicate, bad port, ticks, remove, the peer offered), the
// private list, and the TCP/IP page switching a line on.
#include "dispatch/privatelist.h"
#include "dispatch/tcpippage.h"
#include "dispatch/tformavancip.h"
#include "dispatch/tformconfigtexto.h"
#include "dispatch/tformprivate.h"
#include "dispatch/textfilelists.h"
#include "linksworld.h"
#include "support/qtprinters.h"
#include "support/windowkeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace tivor;
using namespace tivor::dispatch;

namespace {

TEST(AddressWindow, InsertsTicksAndRemovesTheAddressesOfALine)
{
    test::LinksWorld world(0);
    TFormAvancIP window(world.addresses, world.dialogs, {});
    window.load(1);
    EXPECT_EQ(window.windowTitle(), "Configurações de IP's Linha 1");
    EXPECT_TRUE(window.entries().isEmpty());

    window.setAddress("192.168.0.5", "0");
    window.InserirClick();
    ASSERT_EQ(world.dialogs.shown().size(), 1);
    EXPECT_EQ(world.dialogs.shown()[0].text, "Verifique o numero do IP ou da porta !");
    EXPECT_FALSE(world.addresses.exists(1));

    window.setAddress("192.168.0.5", "6511");
    window.InserirClick();
    EXPECT_EQ(window.status(), "IP inserido");
    window.setAddress("10.0.0.7", "6520");
    window.InserirClick();
    window.InserirClick();
    EXPECT_EQ(window.status(), "IP Já existe na listagem");
    // The first entry is ticked on every load; ticks are written by "Aplicar".
    EXPECT_EQ(window.entries(), (QStringList{"[x] 192.168.0.5:6511", "10.0.0.7:6520"}));
    window.AplicarClick();
    EXPECT_EQ(world.configIp.readString(u"LISTAGEM_IP_LINHA_1", u"192.168.0.5:6511"), "1");
    EXPECT_EQ(world.configIp.readString(u"LISTAGEM_IP_LINHA_1", u"10.0.0.7:6520"), "0");

    window.findChild<QListWidget *>()->setCurrentRow(1);
    window.RemoverClick();
    EXPECT_FALSE(world.configIp.keyExists(u"LISTAGEM_IP_LINHA_1", u"10.0.0.7:6520"));
    EXPECT_EQ(window.entries(), QStringList{"[x] 192.168.0.5:6511"});

    // An empty list of line 2 offers the monitor's peer.
    world.configIp.update([](ProfileDocument &d) { d.setValue(u"LISTAGEM_IP_LINHA_2", u"x", u"1"); });
    world.configIp.update([](ProfileDocument &d) { d.removeKey(u"LISTAGEM_IP_LINHA_2", u"x"); });
    window.load(2, "127.0.0.1", "6512");
    EXPECT_EQ(window.entries(), QStringList{"[x] 127.0.0.1:6512"});
    window.load(2, "127.0.0.1", "0");
    EXPECT_TRUE(window.entries().isEmpty());
}

TEST(PrivateWindow, ApplyWritesTheListAndTheProgramUsesItAtOnce)
{
    test::LinksWorld world(0);
    ProfileFile priv(world.dir.filePath("TIVOR-AUTO_BACKUP/ConfigPriv.ini"));
    PrivateList list(priv);
    TFormPrivate window(list, world.dialogs, {});
    auto *number = window.findChild<QLineEdit *>();
    ASSERT_NE(number, nullptr);
    for (const char *n : {"1133334444", "2140405555"}) {
        number->setText(QString::fromLatin1(n));
        window.InserirClick();
    }
    auto *numbers = window.findChild<QListWidget *>();
    numbers->item(0)->setCheckState(Qt::Checked);
    EXPECT_FALSE(list.contains("1133334444")); // not before "Aplicar"
    ASSERT_TRUE(window.AplicarClick());
    EXPECT_TRUE(list.contains("1133334444"));
    EXPECT_FALSE(list.contains("2140405555"));
    EXPECT_EQ(priv.readString(u"PRIVACIDADE", u"2140405555"), "0");
}

TEST(TcpIpPage, TickingALineSwitchesItOnAndEnablesApply)
{
    test::LinksWorld world(0);
    world.settings.tcpIp = {false, false};
    world.settings.chkSameIp = {false, false};
    auto links = world.makeLinks("192.168.0.9");
    int edits = 0;
    TcpIpPageActions actions;
    actions.edited = [&] { ++edits; };
    TcpIpPage page(world.traits, world.settings, *links, actions);
    links->boxes(1).peerAddress.setText("192.168.0.5");

    auto *tcp = page.findChild<QCheckBox *>("ChBoxTCP1");
    ASSERT_NE(tcp, nullptr);
    tcp->click();
    EXPECT_TRUE(world.settings.tcpIp[0]);
    EXPECT_EQ(world.configIp.readString(u"LISTAGEM_IP_LINHA_1", u"192.168.0.5:6511"), "1");
    EXPECT_EQ(edits, 1);
    tcp->click();
    EXPECT_FALSE(world.settings.tcpIp[0]);
    EXPECT_FALSE(world.configIp.keyExists(u"LISTAGEM_IP_LINHA_1", u"192.168.0.5:6511"));

    // A port typed into either port box of a line that is on is a setting
    // to apply.
    world.settings.tcpIp[1] = true;
    page.refresh();
    for (const char *name : { "edPortLocal2", "edPortReceive2" }) {
        SCOPED_TRACE(name);
        auto *port = page.findChild<QLineEdit *>(name);
        ASSERT_NE(port, nullptr);
        edits = 0;
        QKeyEvent key(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, "5");
        QApplication::sendEvent(port, &key);
        EXPECT_EQ(edits, 1);
    }
    EXPECT_EQ(world.settings.localPort[1], 38225);
    EXPECT_EQ(world.settings.remotePort[1], 65125);

    // Ticking the same-host box puts this machine in the line's own and
    // peer address boxes.
    auto *sameHost = page.findChild<QCheckBox *>("chkSameIP2");
    ASSERT_NE(sameHost, nullptr);
    links->boxes(2).peerAddress.setText("192.168.0.7");
    links->boxes(1).ownAddress.setText("192.168.0.9");
    sameHost->click();
    EXPECT_TRUE(world.settings.chkSameIp[1]);
    EXPECT_EQ(links->boxes(2).ownAddress.text(), "127.0.0.1");
    EXPECT_EQ(links->boxes(2).peerAddress.text(), "127.0.0.1");
    EXPECT_EQ(world.settings.editIpLocal[1], "127.0.0.1");
    EXPECT_EQ(links->boxes(1).ownAddress.text(), "192.168.0.9"); // the other line keeps its own

    // The text files' switch: on the page of lines 1 and 2 only.
    auto *text = page.findChild<QCheckBox *>("CheckTexto");
    ASSERT_NE(text, nullptr);
    text->click();
    EXPECT_EQ(world.settings.checkTexto, text->isChecked());
    test::LinksWorld other(1);
    auto otherLinks = other.makeLinks("192.168.0.9");
    TcpIpPage lines34(other.traits, other.settings, *otherLinks, {});
    EXPECT_EQ(lines34.findChild<QCheckBox *>("CheckTexto"), nullptr);
}

// "IP Local:" shows each line's own address as the links hold it.
TEST(TcpIpPage, IpLocalShowsTheLinksOwnAddress)
{
    test::LinksWorld world(0);
    world.settings.chkSameIp = {false, false};
    world.settings.editIpLocal = {QString(), QString()};
    auto links = world.makeLinks("192.168.0.9");
    TcpIpPage page(world.traits, world.settings, *links, {});
    for (int line : {1, 2}) {
        auto *address = page.findChild<QLineEdit *>(QString("EditIPLocal%1").arg(line));
        ASSERT_NE(address, nullptr);
        EXPECT_EQ(address->text(), "192.168.0.9");
    }
    links->boxes(2).ownAddress.setText("10.1.1.2");
    EXPECT_EQ(page.findChild<QLineEdit *>("EditIPLocal2")->text(), "10.1.1.2");
}

// Enter in a text box presses no button; the private list's number box
// inserts the number, as it should.
TEST(ListWindows, EnterInATextBoxPressesNoButton)
{
    test::LinksWorld world(0);
    ProfileFile priv(world.dir.filePath("TIVOR-AUTO_BACKUP/ConfigPriv.ini"));
    PrivateList list(priv);
    TFormPrivate privateWindow(list, world.dialogs, {});
    TFormAvancIP addressWindow(world.addresses, world.dialogs, {});
    addressWindow.load(1);
    TextFileLists files(world.global);
    TFormConfigTexto textWindow(files);
    privateWindow.findChild<QLineEdit *>()->setText("1133334444");
    addressWindow.setAddress("192.168.0.5", "6511");
    for (QDialog *window : std::initializer_list<QDialog *>{&privateWindow, &addressWindow, &textWindow}) {
        SCOPED_TRACE(window->objectName().toStdString());
        window->show();
        EXPECT_EQ(test::buttonsEnterCanPress(*window), QStringList());
        EXPECT_EQ(test::pressEnterInEveryTextBox(*window), QStringList());
        EXPECT_TRUE(window->isVisible());
        window->hide();
    }
    EXPECT_EQ(privateWindow.findChild<QListWidget *>()->count(), 1);
    EXPECT_TRUE(world.dialogs.shown().isEmpty());
    EXPECT_FALSE(world.configIp.sectionExists(u"LISTAGEM_IP_LINHA_1"));
}

// The private list's backup folder is made by a save of the list only:
// "Ok" with nothing changed writes nothing.
TEST(PrivateWindow, OnlyASaveOfTheListMakesItsFolder)
{
    test::LinksWorld world(0);
    const QString folder = world.dir.filePath("TIVOR-AUTO_BACKUP");
    ProfileFile priv(folder + "/ConfigPriv.ini");
    PrivateList list(priv);
    TFormPrivate window(list, world.dialogs, {});
    auto *ok = [&] {
        for (QPushButton *b : window.findChildren<QPushButton *>()) {
            if (b->text() == "Ok")
                return b;
        }
        return static_cast<QPushButton *>(nullptr);
    }();
    ASSERT_NE(ok, nullptr);
    window.show();
    ok->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(QDir(folder).exists());

    window.show();
    window.findChild<QLineEdit *>()->setText("1133334444");
    window.InserirClick();
    ok->click();
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_EQ(priv.readString(u"PRIVACIDADE", u"1133334444"), "0");
    EXPECT_FALSE(window.isVisible());
}

// A typical path fits its box whole, and is the box's tooltip.
TEST(TextFileWindow, PathBoxesShowATypicalPathWhole)
{
    test::LinksWorld world(0);
    TextFileLists files(world.global);
    const QString path = "/home/usuario/Documentos/Tivor/linha1.txt";
    TFormConfigTexto window(files);
    window.show(); // with no file yet, as at the first use
    files.add(1, path);
    auto *box = window.findChild<QComboBox *>("cb1");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->currentText(), path);
    EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(path)) << box->width();
    EXPECT_EQ(box->toolTip(), path);
    window.hide();
}

} // namespace
