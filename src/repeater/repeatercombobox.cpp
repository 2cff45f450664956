/*
 * Builds the link's editable black-and-lime combo box: it starts from the link's current display
 * text and enabled state, then follows both through the link's change signals.
 */
#include "repeatercombobox.h"

#include "tivorrepeater.h"

namespace tivor::repeater {

RepeaterComboBox::RepeaterComboBox(TTivorRepeater *link, QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setStyleSheet(QStringLiteral("QComboBox { background: black; color: lime; }"));
    setEditText(link->displayText());
    setEnabled(link->isEnabled());
    connect(link, &TTivorRepeater::displayTextChanged, this, &QComboBox::setEditText);
    connect(link, &TTivorRepeater::enabledChanged, this, &QWidget::setEnabled);
}

} // namespace tivor::repeater
