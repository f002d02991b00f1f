/*
 * Holds the interface's colours, fonts and small widget helpers. The colour accessors feed both
 * the application palette and the style sheets through css(). applyApplicationLook sets the style,
 * palette, base font and the global button and line-edit sheets for the whole application. The
 * label and empty-state helpers build widgets styled from the same colours and fonts.
 */
#include "Theme.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QStyleFactory>
#include <QVBoxLayout>

QColor Theme::tarnwallTeal()
{
    return QColor::fromRgbF(0.35f, 0.66f, 0.67f);
}

QColor Theme::windowBackground()
{
    return QColor::fromRgbF(0.96f, 0.96f, 0.95f);
}

QColor Theme::secondaryText()
{
    return QColor(60, 60, 67, 153);
}

QColor Theme::darkGrey()
{
    return QColor::fromRgbF(0.29f, 0.29f, 0.29f);
}

QColor Theme::tabTitle()
{
    return QColor::fromRgbF(0.28f, 0.28f, 0.28f);
}

QColor Theme::timeText()
{
    return QColor::fromRgbF(0.23f, 0.52f, 0.53f);
}

QColor Theme::warningOrange()
{
    return QColor(224, 122, 0);
}

QColor Theme::errorRed()
{
    return QColor(214, 48, 49);
}

QColor Theme::withAlpha(QColor color, double alpha)
{
    // Scales the existing alpha rather than replacing it: a colour at alpha 0.6 with alpha 0.35
    // ends at 0.21.
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

QString Theme::css(const QColor& color)
{
    // Alpha is written as an integer from 0 to 255, as Qt style sheets accept, e.g.
    // secondaryText() gives rgba(60,60,67,153).
    return QStringLiteral("rgba(") + QString::number(color.red()) + u',' + QString::number(color.green()) +
           u',' + QString::number(color.blue()) + u',' + QString::number(color.alpha()) + u')';
}

QStringList Theme::interfaceFamilies()
{
    // The fallback order puts three CJK-capable families first and the platform's current default
    // family last.
    return {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
            QStringLiteral("WenQuanYi Micro Hei"), QApplication::font().family()};
}

// Starts from the application font so its other attributes carry over, then applies the pixel size
// and weight.
QFont Theme::font(int pixelSize, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setFamilies(interfaceFamilies());
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont Theme::digitsFont(int pixelSize, QFont::Weight weight)
{
    // Builds from font() so size and weight match, then replaces the families; the last one keeps
    // CJK glyphs available.
    QFont font = Theme::font(pixelSize, weight);
    // These families draw every digit on the same advance, so a running clock does not jitter.
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Noto Sans CJK SC")});
    return font;
}

void Theme::applyApplicationLook(QApplication& application)
{
    // If the Fusion style cannot be created, the platform style stays in place.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);

    // Starts from a default palette, so any role not listed keeps its default colour.
    QPalette palette;
    const QColor text(40, 40, 40);
    palette.setColor(QPalette::Window, windowBackground());
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(248, 248, 246));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(252, 252, 251));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 240));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(140, 140, 140));
    palette.setColor(QPalette::Highlight, tarnwallTeal());
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, timeText());
    // setColor without a group sets every group, so these disabled greys must follow the shared
    // colours or they would be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(150, 150, 150));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(150, 150, 150));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(160, 160, 160));
    QApplication::setPalette(palette);

    // Uses the same families as font(), at 14 px, as the base font for every widget.
    QFont font = QApplication::font();
    font.setFamilies(interfaceFamilies());
    font.setPixelSize(14);
    application.setFont(font);

    const QString teal = css(tarnwallTeal());
    // The teal accent is spliced into default buttons, text selection and the focus border; this
    // sheet replaces any earlier application-wide sheet.
    application.setStyleSheet(
        QStringLiteral(
            "QPushButton { padding: 5px 16px; border: 1px solid rgba(0,0,0,46); border-radius: 7px;"
            " background: white; min-height: 20px; }"
            "QPushButton:hover:enabled { background: rgb(247,247,245); }"
            "QPushButton:pressed { background: rgb(236,236,233); }"
            "QPushButton:disabled { color: rgb(165,165,165); background: rgb(250,250,249);"
            " border-color: rgba(0,0,0,26); }"
            "QPushButton:default:enabled { background: ") +
        teal +
        QStringLiteral("; color: white; border: 1px solid rgba(0,0,0,20); }"
                       "QPushButton:default:hover:enabled { background: rgb(80,155,158); }"
                       "QPushButton:focus { outline: none; }"
                       "QLineEdit { background: white; border: 1px solid rgba(0,0,0,46); border-radius: 6px;"
                       " padding: 3px 8px; selection-background-color: ") +
        teal +
        QStringLiteral("; }"
                       "QLineEdit:focus { border: 1px solid ") +
        teal + QStringLiteral("; }"));
}

QString Theme::panelStyle(const QString& objectName)
{
    // The selector matches only the frame with this object name, so nested frames keep their own
    // look.
    return QStringLiteral("QFrame#") + objectName +
           QStringLiteral(" { background: white; border: 1px solid rgba(0,0,0,36); border-radius: 14px; }");
}

QLabel* Theme::label(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    // Sets the colour through the style sheet, which overrides the palette; the transparent
    // background lets the parent panel show through.
    label->setStyleSheet(QStringLiteral("color: ") + css(color) +
                         QStringLiteral("; background: transparent;"));
    return label;
}

void Theme::fillEmptyState(QWidget* container, const QPixmap& symbol, const QString& title, int titleSize,
                           const QString& line, int lineSize)
{
    auto* icon = new QLabel(container);
    // The icon's object name is derived from the container's name, so each empty state's icon can
    // be found by name.
    icon->setObjectName(container->objectName() + QStringLiteral("Icon"));
    icon->setPixmap(symbol);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("background: transparent;"));
    QLabel* titleLabel = label(title, font(titleSize, QFont::DemiBold), darkGrey(), container);
    titleLabel->setAlignment(Qt::AlignCenter);
    QLabel* lineLabel = label(line, font(lineSize), secondaryText(), container);
    lineLabel->setAlignment(Qt::AlignCenter);

    // The layout is installed on the container itself, and the two stretches centre the column
    // vertically.
    auto* column = new QVBoxLayout(container);
    column->setSpacing(10);
    column->addStretch();
    column->addWidget(icon);
    column->addWidget(titleLabel);
    column->addWidget(lineLabel);
    column->addStretch();
}
