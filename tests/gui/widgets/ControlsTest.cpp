/*
 * Checks that the helpers make labels and buttons that belong to the given page and carry their
 * name, geometry and text, and that a font is sized in pixels and leaves its weight open unless
 * bold is asked for.
 */
#include "widgets/Controls.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

TEST(Controls, LabelTakesItsNamePlaceAndTextAsPlainText)
{
    QWidget page;
    QLabel* label
        = makeLabel(&page, QStringLiteral("透明标签4"), QRect(177, 35, 71, 12), QStringLiteral("<b>玄幻</b>"));
    // findChild looks through the page's descendants by object name, so getting this pointer back
    // proves both the name and that the page owns the label.
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("透明标签4")), label);
    EXPECT_EQ(label->geometry(), QRect(177, 35, 71, 12));
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), QStringLiteral("<b>玄幻</b>"));
    EXPECT_TRUE(makeLabel(&page, QStringLiteral("标签1"), QRect(0, 0, 4, 4))->text().isEmpty());
}

TEST(Controls, ButtonTakesItsNamePlaceAndCaption)
{
    QWidget page;
    QPushButton* button = makeButton(&page, QStringLiteral("按钮1"), QRect(568, 328, 60, 24), QStringLiteral("下一页"));
    EXPECT_EQ(page.findChild<QPushButton*>(QStringLiteral("按钮1")), button);
    EXPECT_EQ(button->geometry(), QRect(568, 328, 60, 24));
    EXPECT_EQ(button->text(), QStringLiteral("下一页"));
}

TEST(Controls, PixelFontIsSizedInPixels)
{
    EXPECT_EQ(pixelFont(12).pixelSize(), 12);
    EXPECT_FALSE(pixelFont(12).bold());
    EXPECT_TRUE(pixelFont(17, true).bold());
    // A font that does not ask for bold leaves the weight to the widget's parent.
    EXPECT_FALSE(pixelFont(12).resolveMask() & QFont::WeightResolved);
}
