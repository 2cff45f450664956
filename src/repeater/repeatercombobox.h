// The visible face of a client-role link: a black combo box with lime
// text showing the last number received, "(00) 0000-0000" until then,
// enabled while the host has confirmed the link.
#pragma once

#include <QComboBox>

namespace tivor::repeater {

class TTivorRepeater;

class RepeaterComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit RepeaterComboBox(TTivorRepeater *link, QWidget *parent = nullptr);
};

} // namespace tivor::repeater
