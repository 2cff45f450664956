#include "textfilelists.h"

namespace tivor::dispatch {

QString textFileSection(int line)
{
    return QStringLiteral("LINHA_%1").arg(line);
}

TextFileLists::TextFileLists(ProfileFile &configGlobal, QObject *parent) : QObject(parent), ini_(configGlobal)
{
    const ProfileDocument doc = ini_.read();
    for (int line = 1; line <= kLineCount; ++line) {
        auto &files = files_[static_cast<std::size_t>(line - 1)];
        // Every entry of the section is taken in the document's order, whatever its key.
        for (const auto &[key, value] : doc.entries(textFileSection(line)))
            files.append(value);
        // value(0) gives an empty name when the section has no entries.
        current_[static_cast<std::size_t>(line - 1)] = files.value(0);
        labels_[static_cast<std::size_t>(line - 1)] =
            QStringLiteral("Arquivo(s) a ser(rem) gerado(s) para LINHA %1").arg(line)
            + (line == 1 ? QStringLiteral(" (clic em adicionar)") : QString());
    }
}

void TextFileLists::select(int line, int index)
{
    // An index outside the list selects an empty name.
    current_[static_cast<std::size_t>(line - 1)] = files(line).value(index);
    emit changed(line);
}

void TextFileLists::add(int line, const QString &file)
{
    if (file.isEmpty())
        return;
    // Duplicates are accepted, and the new file becomes the shown one.
    files_[static_cast<std::size_t>(line - 1)].append(file);
    current_[static_cast<std::size_t>(line - 1)] = file;
    emit changed(line);
}

void TextFileLists::remove(int line, int index)
{
    auto &files = files_[static_cast<std::size_t>(line - 1)];
    if (index < 0 || index >= files.size())
        return;
    files.removeAt(index);
    current_[static_cast<std::size_t>(line - 1)].clear();
    emit changed(line);
}

ProfileStatus TextFileLists::save()
{
    const ProfileStatus status = ini_.update([this](ProfileDocument &doc) {
        for (int line = 1; line <= kLineCount; ++line) {
            const QString section = textFileSection(line);
            doc.removeSection(section);
            const QStringList &list = files(line);
            for (int i = 0; i < list.size(); ++i)
                doc.setValue(section, QStringLiteral("ArqTexto_L%1-%2").arg(line).arg(i + 1), list[i]);
        }
    });
    for (int line = 1; line <= kLineCount; ++line) {
        // Lines that still have files show their first file again; an emptied line is left as it
        // is.
        if (!files(line).isEmpty())
            select(line, 0);
    }
    return status;
}

QString TextFileLists::label(int line) const
{
    return labels_[static_cast<std::size_t>(line - 1)];
}

void TextFileLists::setLabel(int line, const QString &text)
{
    labels_[static_cast<std::size_t>(line - 1)] = text;
    emit changed(line);
}

void TextFileLists::labelLinesOneAndTwo()
{
    for (int line = 1; line <= 2; ++line)
        setLabel(line, QStringLiteral("Nome do arquivo texto a ser gerado para LINHA %1").arg(line));
}

} // namespace tivor::dispatch
