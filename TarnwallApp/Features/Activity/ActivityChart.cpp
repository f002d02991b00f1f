/*
 * Paints stacked per-day bars, sites at the bottom and applications on top, under a legend. It
 * also draws a grid of kGridLines + 1 labelled lines and date labels under every fifth day counted
 * back from the last. paintEvent first finds the busiest day's combined count and rounds it up
 * with scaleTop. It then sizes the left axis to fit that top value's text, and derives every bar
 * height from the same top. setDays replaces the days and schedules a repaint.
 */
#include "ActivityChart.h"

#include "TarnwallApp/Widgets/Theme.h"

#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <limits>

namespace {
constexpr int kLegendHeight = 22;
constexpr int kDateHeight = 20;
constexpr int kGridLines = 4;

QString countText(qint64 count)
{
    // Counts always use this locale's digit grouping, whatever the system locale is.
    return QLocale(QLocale::Chinese, QLocale::China).toString(count);
}
} // namespace

ActivityChart::ActivityChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("activityChart"));
    setMinimumHeight(150);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void ActivityChart::setDays(QList<ActivityOverview::Day> days)
{
    m_days = std::move(days);
    update();
}

qint64 ActivityChart::scaleTop(qint64 busiest)
{
    // Candidates are step × {1, 2, 5} × 4, for step = 1, 10, 100 and so on: busiest 0 gives 4, 5
    // gives 8, 9 gives 20, 41 gives 80 and 90 gives 200.
    qint64 step = 1;
    while (true) {
        for (const qint64 factor : {1, 2, 5}) {
            // Grid lines at whole numbers: the top is a multiple of the line count.
            const qint64 top = step * factor * kGridLines;
            if (top >= busiest)
                return top;
        }
        // Once step passes a hundredth of the qint64 maximum, the search stops and busiest itself
        // becomes the top.
        if (step > std::numeric_limits<qint64>::max() / 100)
            return busiest;
        step *= 10;
    }
}

void ActivityChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor siteColour = Theme::tarnwallTeal();
    const QColor applicationColour = Theme::warningOrange();

    qint64 busiest = 0;
    for (const ActivityOverview::Day& day : m_days)
        busiest = std::max(busiest, day.sites + day.applications);
    // scaleTop returns at least 4 for a busiest count of 0, so heightOf below never divides by
    // zero.
    const qint64 top = scaleTop(busiest);

    QFont small = Theme::font(12);
    painter.setFont(small);
    const QFontMetrics metrics(small);
    const int axisWidth = metrics.horizontalAdvance(countText(top)) + 10;
    // The plot lies right of the axis labels, below the legend strip and above the date strip.
    const QRect plot(axisWidth, kLegendHeight, width() - axisWidth - 4, height() - kLegendHeight - kDateHeight);

    // Legend, top right.
    int x = width() - 4;
    // The legend is laid out right to left from the right edge. Each name comes first, then its
    // 10-point swatch 16 points further left, then a 14-point gap before the next pair, so "网站"
    // ends up to the left of "应用".
    for (const auto& [name, colour] :
         {std::pair{tr("应用"), applicationColour}, std::pair{tr("网站"), siteColour}}) {
        const int textWidth = metrics.horizontalAdvance(name);
        x -= textWidth;
        painter.setPen(Theme::secondaryText());
        painter.drawText(QRect(x, 0, textWidth, kLegendHeight - 6), Qt::AlignVCenter, name);
        x -= 16;
        painter.fillRect(QRect(x, (kLegendHeight - 6) / 2 - 5, 10, 10), colour);
        x -= 14;
    }

    // Grid and scale.
    for (int line = 0; line <= kGridLines; ++line) {
        const int y = plot.bottom() - plot.height() * line / kGridLines;
        painter.setPen(QPen(Theme::withAlpha(Qt::black, line == 0 ? 0.25 : 0.08), 1));
        painter.drawLine(plot.left(), y, plot.right(), y);
        painter.setPen(Theme::secondaryText());
        painter.drawText(QRect(0, y - 8, axisWidth - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                         countText(top * line / kGridLines));
    }

    // The grid and scale are still drawn when there are no days.
    if (m_days.isEmpty())
        return;
    const double slot = double(plot.width()) / m_days.size();
    // Each bar fills 64% of its slot but is never narrower than 2 points.
    const double barWidth = std::max(2.0, slot * 0.64);
    const auto heightOf = [&](qint64 count) { return double(plot.height()) * double(count) / double(top); };
    for (int i = 0; i < m_days.size(); ++i) {
        const ActivityOverview::Day& day = m_days.at(i);
        const double left = plot.left() + slot * i + (slot - barWidth) / 2;
        const double siteHeight = heightOf(day.sites);
        const double applicationHeight = heightOf(day.applications);
        // A day with any count shows at least a sliver.
        const double minimum = 2.0;
        const double shownSites = day.sites > 0 ? std::max(minimum, siteHeight) : 0;
        const double shownApplications = day.applications > 0 ? std::max(minimum, applicationHeight) : 0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(siteColour);
        painter.drawRect(QRectF(left, plot.bottom() - shownSites, barWidth, shownSites));
        painter.setBrush(applicationColour);
        // The application segment starts where the site segment ends, so the total bar height is
        // the day's combined count.
        painter.drawRect(QRectF(left, plot.bottom() - shownSites - shownApplications, barWidth, shownApplications));

        // Every fifth day back from today, so that labels never crowd.
        const bool labelled = (m_days.size() - 1 - i) % 5 == 0;
        if (labelled) {
            const QString text = i == m_days.size() - 1
                                     ? tr("今天")
                                     : QStringLiteral("%1/%2").arg(day.date.month()).arg(day.date.day());
            painter.setPen(Theme::secondaryText());
            // The 60-point-wide label box is centred on the bar, so a date can spill into
            // neighbouring slots without clipping.
            const int centre = int(left + barWidth / 2);
            painter.drawText(QRect(centre - 30, plot.bottom() + 3, 60, kDateHeight - 3), Qt::AlignHCenter | Qt::AlignTop,
                             text);
        }
    }
}
