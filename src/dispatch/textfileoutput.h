// Writing each identified incoming number of a line into the text files
// configured for it: the unformatted number (area code and phone digits)
// and CR LF as the file's only line, replacing the file atomically, so a
// program polling the file never sees it empty or half written. Only
// while the switch "Gerar arquivos txt com o nº  identificado" of the
// monitor of lines 1 and 2 is ticked; failures are silent.
#pragma once

#include "textfilelists.h"

#include <functional>

namespace tivor::dispatch {

class TextFileOutput {
public:
    // checkTexto: the switch's current state.
    TextFileOutput(ProfileFile &configGlobal, const TextFileLists &lists, std::function<bool()> checkTexto);

    // Returns how many files were written.
    int write(int line, const QString &unformattedNumber);

private:
    ProfileFile &ini_;
    const TextFileLists &lists_;
    std::function<bool()> checkTexto_;
};

} // namespace tivor::dispatch
