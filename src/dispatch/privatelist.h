// The private numbers: section "PRIVACIDADE" of ConfigPriv.ini, in the
// folder "TIVOR-AUTO_BACKUP" at the drive root. The numbers ticked there
// are the program-wide PrivateList, built at start and by "Aplicar".
#pragma once

#include "platform/profilefile.h"

#include <QStringList>

namespace tivor::dispatch {

struct PrivateEntry {
    QString number;
    bool ticked = false;
};

class PrivateList {
public:
    explicit PrivateList(ProfileFile &configPriv);

    // The file's place: drive root + "TIVOR-AUTO_BACKUP/ConfigPriv.ini".
    static QString defaultPath();

    bool contains(const QString &number) const { return !number.isEmpty() && numbers_.contains(number); }
    bool isEmpty() const { return numbers_.isEmpty(); }
    const QStringList &numbers() const { return numbers_; }
    const QList<PrivateEntry> &entries() const { return entries_; }
    bool permitManual() const { return permitManual_; }

    // "Aplicar": the section written anew in list order; false when the
    // folder cannot be made or the file cannot be written.
    bool apply(const QList<PrivateEntry> &entries, bool permitManual);

private:
    ProfileFile &ini_;
    QList<PrivateEntry> entries_;
    QStringList numbers_;
    bool permitManual_ = true;
};

} // namespace tivor::dispatch
