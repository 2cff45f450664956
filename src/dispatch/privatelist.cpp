/*
 * Keeps an in-memory copy of the private-number section. The constructor loads every entry, the
 * ticked numbers and the manual-permit flag. apply() rewrites the section through
 * ProfileFile::update and replaces the copy only after the write succeeds, so a failed write
 * leaves the copy as it was.
 */
#include "privatelist.h"

#include "platform/folders.h"

#include <QDir>
#include <QFileInfo>

namespace tivor::dispatch {

PrivateList::PrivateList(ProfileFile &configPriv) : ini_(configPriv)
{
    const ProfileDocument doc = ini_.read();
    for (const auto &[number, value] : doc.entries(u"PRIVACIDADE")) {
        // A value that is not a nonzero integer, including a non-numeric one, counts as unticked.
        const bool ticked = parseProfileInteger(value).value_or(0) != 0;
        entries_.append({number, ticked});
        if (ticked)
            numbers_.append(number);
    }
    // A missing or non-numeric chkPermiteManual means manual entry is permitted.
    permitManual_ = parseProfileInteger(doc.value(u"PRIVACIDADE_MANUAL", u"chkPermiteManual").value_or("1")).value_or(1) != 0;
}

QString PrivateList::defaultPath()
{
    return folders::driveRoot() + QStringLiteral("TIVOR-AUTO_BACKUP/ConfigPriv.ini");
}

bool PrivateList::apply(const QList<PrivateEntry> &entries, bool permitManual)
{
    // The backup folder is made here: nothing else creates it, and without
    // it the user's list would be lost.
    if (!QDir().mkpath(QFileInfo(ini_.path()).absolutePath()))
        return false;
    const ProfileStatus status = ini_.update([&](ProfileDocument &doc) {
        // The section is removed first so numbers dropped from the list also leave the file, and
        // the keys come back in the given order.
        doc.removeSection(u"PRIVACIDADE");
        for (const PrivateEntry &e : entries)
            doc.setValue(u"PRIVACIDADE", e.number, e.ticked ? u"1" : u"0");
        doc.setValue(u"PRIVACIDADE_MANUAL", u"chkPermiteManual", permitManual ? u"1" : u"0");
    });
    if (!status.ok())
        return false;
    entries_ = entries;
    numbers_.clear();
    for (const PrivateEntry &e : entries) {
        if (e.ticked)
            numbers_.append(e.number);
    }
    permitManual_ = permitManual;
    return true;
}

} // namespace tivor::dispatch
