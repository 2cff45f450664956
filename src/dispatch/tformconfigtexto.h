// "Gerar Arquivo Texto": the lists of text files of the six lines. A thin
// window over TextFileLists.
#pragma once

#include <QDialog>

#include <array>

class QComboBox;
class QLabel;

namespace tivor::dispatch {

class TextFileLists;

class TFormConfigTexto : public QDialog {
    Q_OBJECT
public:
    explicit TFormConfigTexto(TextFileLists &lists, QWidget *parent = nullptr);

private:
    void refresh(int line);
    void addFile(int line);

    TextFileLists &lists_;
    std::array<QLabel *, 6> labels_{};
    std::array<QComboBox *, 6> boxes_{};
};

} // namespace tivor::dispatch
