// What the address-list and private-list windows share: a list of entries
// the user ticks, and the bottom row "Ajuda" ... "Cancelar", "Aplicar", "Ok".
#pragma once

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>

#include <initializer_list>

namespace tivor::dispatch {

inline QListWidgetItem *addTickable(QListWidget *list, const QString &text, bool ticked)
{
    auto *item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    return item;
}

// help on the left, the others on the right (Enter presses none of them:
// setUpDialog).
inline QHBoxLayout *bottomButtons(QPushButton *help, std::initializer_list<QPushButton *> right)
{
    auto *row = new QHBoxLayout;
    row->addWidget(help);
    row->addStretch();
    for (QPushButton *b : right)
        row->addWidget(b);
    return row;
}

} // namespace tivor::dispatch
