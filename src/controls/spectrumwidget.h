// Draws a spectrum view's live signal: the last block's samples as a
// line in the view's colour on black.
#pragma once

#include <QWidget>

namespace tivor::controls {

class TSpectrumView;

class SpectrumWidget : public QWidget {
    Q_OBJECT
public:
    explicit SpectrumWidget(TSpectrumView *view, QWidget *parent = nullptr);

    // LinesColor is blue-green-red: $FFFF00 is aqua, $00FFFF yellow.
    static QColor fromBgr(unsigned color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TSpectrumView *view_;
};

} // namespace tivor::controls
