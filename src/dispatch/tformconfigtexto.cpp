/*
 * Keeps one editable box of file paths per line, each with its own add and delete buttons, in step
 * with TextFileLists. Every button press and every choice in a box goes straight to the lists, and
 * the lists' changed signal redraws the line it names through refresh. The window keeps no file
 * list of its own, so it always shows what the lists report after a change. Writing to disk is a
 * separate step, taken only through Salvar.
 */
#include "tformconfigtexto.h"

#include "textfilelists.h"

#include "platform/dialogsetup.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace tivor::dispatch {

TFormConfigTexto::TFormConfigTexto(TextFileLists &lists, QWidget *parent) : QDialog(parent), lists_(lists)
{
    setObjectName(QStringLiteral("FormConfigTexto"));
    setWindowTitle(QStringLiteral("Gerar Arquivo Texto"));
    auto *grid = new QGridLayout(this);
    for (int line = 1; line <= kLineCount; ++line) {
        const int row = 2 * (line - 1);
        auto *label = new QLabel(this);
        auto *box = new QComboBox(this);
        box->setObjectName(QStringLiteral("cb%1").arg(line));
        box->setEditable(true);
        // Wide enough for a usual path; the whole path is the tooltip.
        box->setMinimumContentsLength(48);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // The tooltip follows the typed text, so a path that the box shows cut short can still be
        // read in full.
        connect(box, &QComboBox::editTextChanged, box, &QComboBox::setToolTip);
        auto *add = new QPushButton(QStringLiteral("Adicionar"), this);
        auto *remove = new QPushButton(QStringLiteral("Excluir"), this);
        grid->addWidget(label, row, 0, 1, 3);
        grid->addWidget(box, row + 1, 0);
        grid->addWidget(add, row + 1, 1);
        grid->addWidget(remove, row + 1, 2);
        // Line n is stored at index n-1, and refresh looks up its widgets by that same index.
        labels_[static_cast<std::size_t>(line - 1)] = label;
        boxes_[static_cast<std::size_t>(line - 1)] = box;
        connect(add, &QPushButton::clicked, this, [this, line] { addFile(line); });
        // The current index is passed on as it stands; with no item chosen it is -1.
        connect(remove, &QPushButton::clicked, this, [this, line, box] { lists_.remove(line, box->currentIndex()); });
        // activated fires only when the user picks an item, so the index set inside refresh never
        // reaches select.
        connect(box, &QComboBox::activated, this, [this, line](int index) { lists_.select(line, index); });
        // Each box is filled before the changed connection exists, so the window opens with the
        // lists' present state.
        refresh(line);
    }
    auto *save = new QPushButton(QStringLiteral("Salvar"), this);
    grid->addWidget(save, 2 * kLineCount, 2);
    connect(save, &QPushButton::clicked, this, [this] { lists_.save(); });
    // changed carries a line number, so only that line's label and box are rebuilt.
    connect(&lists_, &TextFileLists::changed, this, &TFormConfigTexto::refresh);
    setUpDialog(this);
}

void TFormConfigTexto::refresh(int line)
{
    QComboBox *box = boxes_[static_cast<std::size_t>(line - 1)];
    // Signals are blocked so the rebuild's text changes do not reach the tooltip connection; the
    // tooltip is set once at the end instead.
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(lists_.files(line));
    // A current file that is not in the list gives index -1, so no item is selected, while
    // setEditText still shows that file as the box's text.
    box->setCurrentIndex(lists_.files(line).indexOf(lists_.current(line)));
    box->setEditText(lists_.current(line));
    box->setToolTip(lists_.current(line));
    labels_[static_cast<std::size_t>(line - 1)]->setText(lists_.label(line));
}

void TFormConfigTexto::addFile(int line)
{
    QFileDialog dialog(this);
    // Save mode allows a file that does not exist yet to be named, and "txt" is appended when the
    // user types no suffix.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setNameFilter(QStringLiteral("Arquivos texto (*.txt)"));
    // Only the first selected file is added, and a cancelled dialog adds nothing.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        lists_.add(line, dialog.selectedFiles().first());
}

} // namespace tivor::dispatch
