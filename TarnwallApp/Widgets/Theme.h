#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QApplication;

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
// The application-wide look: the Fusion style with a light palette in these colours and the
// interface font, so that the views read the same on every desktop and in dark themes.
void applyApplicationLook(QApplication& application);
// Families tried in order for Chinese text; the system's default follows.
QStringList interfaceFamilies();
} // namespace Theme
