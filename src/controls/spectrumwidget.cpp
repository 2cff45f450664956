/*
 * Paints the view's current samples as a polyline scaled to the widget, repainting whenever the
 * samples or the line colour change; the view supplies both the data and the colour.
 */
#include "spectrumwidget.h"

#include "tspectrumview.h"

#include <QPainter>
#include <QPolygonF>

namespace tivor::controls {

SpectrumWidget::SpectrumWidget(TSpectrumView *view, QWidget *parent) : QWidget(parent), view_(view)
{
    setMinimumSize(120, 40);
    connect(view, &TSpectrumView::samplesChanged, this, qOverload<>(&QWidget::update));
    connect(view, &TSpectrumView::linesColorChanged, this, qOverload<>(&QWidget::update));
}

QColor SpectrumWidget::fromBgr(unsigned color)
{
    // The low byte is red, the next green, the third blue; higher bits are ignored.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

void SpectrumWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const auto &samples = view_->samples();
    if (samples.empty())
        return;
    QPolygonF line;
    line.reserve(static_cast<qsizetype>(samples.size()));
    const double mid = height() / 2.0;
    const double xStep = width() / double(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        line.append(QPointF(i * xStep, mid - samples[i] / 32768.0 * mid));
    painter.setPen(fromBgr(view_->LinesColor()));
    painter.drawPolyline(line);
}

} // namespace tivor::controls
