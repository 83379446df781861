/*
 * Checks that a tree cell can show GBK bytes as readable text and still give back exactly the
 * bytes it was filled with, even where decoding loses some. Once the text is changed, the encoded
 * text is the answer instead.
 */
#include "widgets/CellBytes.h"

#include "core/Gbk.h"

#include <QTreeWidgetItem>

#include <gtest/gtest.h>

TEST(CellBytes, CellShowsTheTextAndGivesBackTheBytes)
{
    QTreeWidgetItem item;
    const std::string name = gbkFromUtf8("鬼吹灯 第1集");
    setCellBytes(&item, 1, name);
    EXPECT_EQ(item.text(1), QStringLiteral("鬼吹灯 第1集"));
    EXPECT_EQ(cellBytes(&item, 1), name);
}

TEST(CellBytes, BytesThatDoNotSurviveDecodingComeBackUnchanged)
{
    // A lone lead byte and a %-escape: decoding and encoding again would lose the first.
    const std::string address = std::string("http://127.0.0.1/a\x81/") + "%D3%D0.htm";
    QTreeWidgetItem item;
    setCellBytes(&item, 2, address);
    // Proves the premise: if the text encoded back to the same bytes, the last check could pass
    // without the kept ones.
    ASSERT_NE(toGbk(item.text(2)), address);
    EXPECT_EQ(cellBytes(&item, 2), address);
}

TEST(CellBytes, ACellChangedSinceOrNeverFilledGivesItsTextEncoded)
{
    QTreeWidgetItem item;
    setCellBytes(&item, 0, gbkFromUtf8("旧名"));
    item.setText(0, QStringLiteral("新名"));
    EXPECT_EQ(cellBytes(&item, 0), gbkFromUtf8("新名"));
    item.setText(3, QStringLiteral("评书"));
    EXPECT_EQ(cellBytes(&item, 3), gbkFromUtf8("评书"));
}
