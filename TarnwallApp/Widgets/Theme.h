#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QApplication;
class QLabel;
class QPixmap;
class QWidget;

// The application's colours and type. Sizes are in pixels, so that layouts hold on every screen.
namespace Theme {
// The accent colour of every view.
QColor tarnwallTeal();
// Window and sheet background.
QColor windowBackground();
// Secondary text and glyphs.
QColor secondaryText();
// Headings and names.
QColor darkGrey();
// Tab titles.
QColor tabTitle();
// The lock bar's time text.
QColor timeText();
// Warnings and refusals.
QColor warningOrange();
QColor errorRed();
QColor withAlpha(QColor color, double alpha);
// The colour as a style-sheet value.
QString css(const QColor& color);

// The interface font at a pixel size.
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);
// A font whose digits all have the same width, for clocks and counters.
QFont digitsFont(int pixelSize, QFont::Weight weight = QFont::Normal);
// A text in a font and colour, on whatever lies behind it.
QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent);
// The style sheet of a white panel with rounded corners and a light border, for the frame named.
QString panelStyle(const QString& objectName);
// Fills `container` with the centred column that stands in for an empty list: a symbol, a
// title and one line of explanation.
void fillEmptyState(QWidget* container, const QPixmap& symbol, const QString& title, int titleSize,
                    const QString& line, int lineSize);

// The application-wide look: the Fusion style with a light palette in these colours and the
// interface font, so that the views read the same on every desktop and in dark themes.
void applyApplicationLook(QApplication& application);
// Families tried in order for Chinese text; the system's default follows.
QStringList interfaceFamilies();
} // namespace Theme
