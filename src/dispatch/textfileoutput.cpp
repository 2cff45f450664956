/*
 * Writes a line's identified number to each file named in that line's saved profile section,
 * replacing the whole contents of each file. The in-memory TextFileLists only decides whether the
 * line writes at all; the file names are read again from the profile on every call.
 */
#include "textfileoutput.h"

#include "filereplace.h"
#include "logging.h"

#include "platform/folders.h"
#include "platform/windows1252.h"

namespace tivor::dispatch {

TextFileOutput::TextFileOutput(ProfileFile &configGlobal, const TextFileLists &lists, std::function<bool()> checkTexto)
    : ini_(configGlobal), lists_(lists), checkTexto_(std::move(checkTexto))
{
}

int TextFileOutput::write(int line, const QString &unformattedNumber)
{
    // Nothing is written while the switch is off or when the number is empty.
    if (!checkTexto_() || unformattedNumber.isEmpty())
        return 0;
    // The window's list decides whether the line writes at all; the file
    // names come from the saved settings.
    if (lists_.files(line).isEmpty())
        return 0;
    const ProfileDocument doc = ini_.read();
    const QString section = textFileSection(line);
    if (!doc.hasSection(section))
        return 0;
    // For example, 1133334444 becomes those ten digits in Windows-1252 followed by CR LF.
    const QByteArray contents = toWindows1252(unformattedNumber) + "\r\n";
    int written = 0;
    for (const auto &[key, value] : doc.entries(section)) {
        QString error;
        // A blank entry or a failed replacement is logged and skipped; the remaining files are
        // still written.
        if (value.trimmed().isEmpty() || !replaceFileContents(folders::mapStoredPath(value), contents, &error)) {
            qCDebug(lcDispatch) << "line" << line << "text file" << value << "not written:" << error;
            continue;
        }
        ++written;
    }
    return written;
}

} // namespace tivor::dispatch
