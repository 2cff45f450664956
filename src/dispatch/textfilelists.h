// The lists of text files that receive each line's identified number, as
// the window "Gerar Arquivo Texto" shows them: one list per line 1-6,
// loaded from ConfigGlobal.ini (section "LINHA_" + n, keys
// "ArqTexto_L" + n + "-" + i) when the program starts, edited in the
// window and written back by "Salvar".
#pragma once

#include "platform/profilefile.h"

#include <QObject>
#include <QStringList>

#include <array>

namespace tivor::dispatch {

inline constexpr int kLineCount = 6;

QString textFileSection(int line);

class TextFileLists : public QObject {
    Q_OBJECT
public:
    TextFileLists(ProfileFile &configGlobal, QObject *parent = nullptr);

    const QStringList &files(int line) const { return files_[static_cast<std::size_t>(line - 1)]; }
    // What the line's combo box shows.
    const QString &current(int line) const { return current_[static_cast<std::size_t>(line - 1)]; }
    void select(int line, int index);

    // "Adicionar": a file the user named in the save dialog.
    void add(int line, const QString &file);
    // "Excluir": the selected entry goes and the box's text is emptied.
    void remove(int line, int index);
    // "Salvar". Each line's section is written anew, so a file taken out of
    // the list stops receiving numbers.
    ProfileStatus save();

    // The first two labels, which the monitor of lines 1 and 2 sets before
    // it shows the window.
    QString label(int line) const;
    void setLabel(int line, const QString &text);
    // "Configurar aquivo texto" of the monitor of lines 1 and 2 names its
    // lines in the first two labels.
    void labelLinesOneAndTwo();

signals:
    void changed(int line);

private:
    ProfileFile &ini_;
    std::array<QStringList, kLineCount> files_;
    std::array<QString, kLineCount> current_;
    std::array<QString, kLineCount> labels_;
};

} // namespace tivor::dispatch
