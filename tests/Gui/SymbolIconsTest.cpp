#include "TarnwallApp/Widgets/SymbolIcons.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {
// Every symbol the views and the tray ask for.
const char* const kSymbols[] = {
    "play.fill",
    "pause.fill",
    "plus.circle.fill",
    "gearshape",
    "globe",
    "plus",
    "minus",
    "app.dashed",
    "calendar.badge.clock",
    "lock.fill",
    "clock",
    "trash",
    "xmark",
    "shield.lefthalf.filled",
    "shield.slash",
    "chevron.up",
    "chevron.down",
};

// How many pixels carry some ink, and whether all of them are in `color`.
struct Ink
{
    int pixels = 0;
    bool onlyColor = true;
};

Ink inkOf(const QImage& image, const QColor& color)
{
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() < 128)
                continue;
            ++ink.pixels;
            if (std::abs(pixel.red() - color.red()) > 2 || std::abs(pixel.green() - color.green()) > 2 ||
                std::abs(pixel.blue() - color.blue()) > 2)
                ink.onlyColor = false;
        }
    }
    return ink;
}
} // namespace

TEST(SymbolIconsTest, EverySymbolTheViewsUseIsBundledAndDrawsInItsColour)
{
    const QColor teal = QColor::fromRgbF(0.35f, 0.66f, 0.67f);
    for (const char* name : kSymbols) {
        const QString symbol = QString::fromLatin1(name);
        ASSERT_TRUE(SymbolIcons::exists(symbol)) << name;
        const Ink ink = inkOf(SymbolIcons::image(symbol, QSize(48, 48), teal), teal);
        // Not an empty square: a real glyph, neither blank nor a filled box.
        EXPECT_GT(ink.pixels, 48) << name;
        EXPECT_LT(ink.pixels, 48 * 48 * 3 / 4) << name;
        EXPECT_TRUE(ink.onlyColor) << name;
        EXPECT_FALSE(SymbolIcons::icon(symbol, teal).isNull()) << name;
    }
}

TEST(SymbolIconsTest, IconsAreDimmedWhenDisabled)
{
    const QIcon icon = SymbolIcons::icon(QStringLiteral("trash"), Qt::black);
    const QImage normal = icon.pixmap(QSize(32, 32), QIcon::Normal).toImage();
    const QImage disabled = icon.pixmap(QSize(32, 32), QIcon::Disabled).toImage();
    int darkest = 255;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            if (normal.pixelColor(x, y).alpha() == 255)
                darkest = std::min(darkest, disabled.pixelColor(x, y).alpha());
        }
    }
    // Where the normal icon is solid, the disabled one is at about a third.
    EXPECT_NEAR(darkest, 89, 3);
}

TEST(SymbolIconsTest, UnknownSymbolsGiveNoIcon)
{
    EXPECT_FALSE(SymbolIcons::exists(QStringLiteral("no.such.symbol")));
    EXPECT_TRUE(SymbolIcons::icon(QStringLiteral("no.such.symbol"), Qt::black).isNull());
    EXPECT_FALSE(SymbolIcons::applicationIcon().isNull());
}
