// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/conversation/presentation/formatted_text.h"

#include <QFontInfo>
#include <gtest/gtest.h>

#include <climits>

namespace corvelle::testing {
namespace {
namespace formatted_text {

const TextStyle kStyle{QColor(0x12, 0x34, 0x56), QColor(0xEE, 0xEE, 0xEE), 16};

TextEntity entity(int offset, int length, TextEntityKind kind, std::string argument = {}, std::int64_t userId = 0)
{
    return TextEntity{offset, length, kind, std::move(argument), userId};
}

/// The text that the format ranges with `property` cover, joined with "|".
QString coveredBy(const FormattedText &text, const std::function<bool(const QTextCharFormat &)> &property)
{
    QStringList pieces;
    for (const auto &range : text.formats) {
        if (property(range.format))
            pieces << text.text.mid(range.start, range.length);
    }
    return pieces.join(QLatin1Char('|'));
}

bool isBold(const QTextCharFormat &format)
{
    return format.fontWeight() == QFont::Bold;
}

struct KindCase {
    const char *name;
    TextEntityKind kind;
    std::function<bool(const FormattedText &)> shows;
};

class FormattedTextKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(FormattedTextKinds, StylesOnlyTheEntitysWord)
{
    const KindCase &c = GetParam();
    const FormattedText text = formatText(QStringLiteral("one two three"), {entity(4, 3, c.kind)}, kStyle);
    EXPECT_TRUE(c.shows(text)) << c.name;
    // Nothing outside "two" is touched.
    EXPECT_TRUE(text.formatAt(0).properties().isEmpty());
    EXPECT_TRUE(text.formatAt(8).properties().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FormattedTextKinds,
    ::testing::Values(
        KindCase{"bold", TextEntityKind::Bold, [](const FormattedText &t) { return coveredBy(t, isBold) == "two"; }},
        KindCase{"italic", TextEntityKind::Italic,
                 [](const FormattedText &t) { return coveredBy(t, [](auto &f) { return f.fontItalic(); }) == "two"; }},
        KindCase{
            "underline", TextEntityKind::Underline,
            [](const FormattedText &t) { return coveredBy(t, [](auto &f) { return f.fontUnderline(); }) == "two"; }},
        KindCase{
            "strikethrough", TextEntityKind::Strikethrough,
            [](const FormattedText &t) { return coveredBy(t, [](auto &f) { return f.fontStrikeOut(); }) == "two"; }},
        KindCase{"code", TextEntityKind::Code,
                 [](const FormattedText &t) {
                     const QTextCharFormat f = t.formatAt(5);
                     return coveredBy(t, [](auto &g) { return g.fontFixedPitch(); }) == "two"
                         && f.background().color() == kStyle.codeBackground
                         && f.property(QTextFormat::FontPixelSize).toInt() == 16;
                 }},
        KindCase{"code block", TextEntityKind::Pre,
                 [](const FormattedText &t) {
                     return coveredBy(t, [](auto &f) { return f.fontFixedPitch(); }) == "two"
                         && t.blocks == QList<TextBlock>{{{4, 3}, TextBlock::Kind::Code}};
                 }},
        KindCase{"quote", TextEntityKind::BlockQuote,
                 [](const FormattedText &t) {
                     return t.formats.isEmpty() && t.blocks == QList<TextBlock>{{{4, 3}, TextBlock::Kind::Quote}};
                 }},
        KindCase{"spoiler", TextEntityKind::Spoiler,
                 [](const FormattedText &t) {
                     return t.formats.isEmpty() && t.spoilers == QList<TextRange>{{4, 3}} && t.spoilerAt(6) == 0
                         && t.spoilerAt(7) == -1;
                 }},
        KindCase{"hashtag", TextEntityKind::Hashtag,
                 [](const FormattedText &t) {
                     return coveredBy(t, [](auto &f) { return f.foreground().color() == kStyle.link; }) == "two"
                         && t.linkAt(4) != nullptr && t.linkAt(3) == nullptr && t.linkAt(7) == nullptr;
                 }},
        KindCase{"bank card (plain)", TextEntityKind::BankCardNumber,
                 [](const FormattedText &t) { return t.formats.isEmpty() && t.links.isEmpty(); }}),
    [](const auto &info) {
        std::string name = info.param.name;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

struct LinkCase {
    QString text;
    TextEntity entity;
    QString url; ///< empty: a link within Telegram
    QString target;
};

TEST(FormattedTextLinks, LeadWhereTheirKindSays)
{
    const QList<LinkCase> cases = {
        {"see example.com/a?b", entity(4, 15, TextEntityKind::Url), "http://example.com/a?b", "http://example.com/a?b"},
        {"see https://x.org/", entity(4, 14, TextEntityKind::Url), "https://x.org/", "https://x.org/"},
        {"see localhost:8080", entity(4, 14, TextEntityKind::Url), "http://localhost:8080", "http://localhost:8080"},
        {"see here", entity(4, 4, TextEntityKind::TextUrl, "https://t.org/p"), "https://t.org/p", "https://t.org/p"},
        {"see here", entity(4, 4, TextEntityKind::TextUrl, "t.org"), "http://t.org", "http://t.org"},
        {"mail a@b.cz", entity(5, 6, TextEntityKind::EmailAddress), "mailto:a@b.cz", "mailto:a@b.cz"},
        {"call +1 (555) 010", entity(5, 12, TextEntityKind::PhoneNumber), "tel:+1555010", "tel:+1555010"},
        {"hi @ann", entity(3, 4, TextEntityKind::Mention), "", "@ann"},
        {"hi Ann", entity(3, 3, TextEntityKind::MentionName, {}, 42), "", "tg://user?id=42"},
        {"$USD up", entity(0, 4, TextEntityKind::Cashtag), "", "$USD"},
        {"/start now", entity(0, 6, TextEntityKind::BotCommand), "", "/start"},
    };
    for (const LinkCase &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const FormattedText text = formatText(c.text, {c.entity}, kStyle);
        ASSERT_EQ(text.links.size(), 1);
        const TextLink &link = text.links.front();
        EXPECT_EQ(link.range, (TextRange{c.entity.offset, c.entity.length}));
        EXPECT_EQ(link.url.toString(), c.url);
        EXPECT_EQ(link.target, c.target);
        EXPECT_EQ(text.formatAt(c.entity.offset).foreground().color(), kStyle.link);
    }
}

TEST(FormattedText, CountsOffsetsInUtf16BeyondTheBasicPlane)
{
    // Each emoji is two code units: "bold" starts at 5, not 3.
    const QString source = QStringLiteral("😀🎉 bold text");
    ASSERT_EQ(source.indexOf(QStringLiteral("bold")), 5);
    const FormattedText text = formatText(source, {entity(5, 4, TextEntityKind::Bold)}, kStyle);
    EXPECT_EQ(coveredBy(text, isBold), "bold");

    // An edge inside a surrogate pair takes the whole emoji, never half of it.
    const FormattedText split = formatText(source, {entity(1, 2, TextEntityKind::Bold)}, kStyle);
    EXPECT_EQ(coveredBy(split, isBold), "😀🎉");
}

TEST(FormattedText, OverlappingEntitiesShareTheirCommonStretch)
{
    // Bold inside a link: the bold word is a link as well.
    const FormattedText link =
        formatText(QStringLiteral("go to the site now"),
                   {entity(6, 8, TextEntityKind::TextUrl, "https://a.b"), entity(10, 4, TextEntityKind::Bold)}, kStyle);
    EXPECT_EQ(coveredBy(link, isBold), "site");
    EXPECT_EQ(link.formatAt(11).foreground().color(), kStyle.link);
    EXPECT_EQ(link.formatAt(7).foreground().color(), kStyle.link);
    ASSERT_NE(link.linkAt(12), nullptr);
    EXPECT_EQ(link.linkAt(12)->url, QUrl("https://a.b"));

    // Italic across the end of bold: bold alone, both, italic alone.
    const FormattedText crossing =
        formatText(QStringLiteral("aaaa bbbb cccc"),
                   {entity(0, 9, TextEntityKind::Bold), entity(5, 9, TextEntityKind::Italic)}, kStyle);
    ASSERT_EQ(crossing.formats.size(), 3);
    EXPECT_EQ(coveredBy(crossing, isBold), "aaaa |bbbb");
    EXPECT_EQ(coveredBy(crossing, [](auto &f) { return f.fontItalic(); }), "bbbb| cccc");
    EXPECT_TRUE(isBold(crossing.formatAt(6)) && crossing.formatAt(6).fontItalic());

    // The formats never overlap, and are sorted.
    for (int i = 1; i < crossing.formats.size(); ++i)
        EXPECT_GE(crossing.formats[i].start, crossing.formats[i - 1].start + crossing.formats[i - 1].length);
}

TEST(FormattedText, CutsOrDropsEntitiesOutsideTheText)
{
    const QString source = QStringLiteral("hello");
    struct Case {
        const char *name;
        TextEntity entity;
        QString bold; ///< what ends up bold
    } cases[] = {
        {"before the start", entity(-3, 5, TextEntityKind::Bold), "he"},
        {"past the end", entity(3, 10, TextEntityKind::Bold), "lo"},
        {"wholly past the end", entity(5, 2, TextEntityKind::Bold), ""},
        {"far past the end", entity(1000, 2, TextEntityKind::Bold), ""},
        {"zero length", entity(1, 0, TextEntityKind::Bold), ""},
        {"negative length", entity(3, -2, TextEntityKind::Bold), ""},
        {"length that overflows", entity(2, INT_MAX, TextEntityKind::Bold), "llo"},
        {"wholly before the start", entity(-9, 4, TextEntityKind::Bold), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FormattedText text = formatText(source, {c.entity}, kStyle);
        EXPECT_EQ(coveredBy(text, isBold), c.bold);
    }
    // Links, spoilers and blocks are cut alike, and nothing at all is made of an empty text.
    const FormattedText cut = formatText(
        source,
        {entity(3, 9, TextEntityKind::Url), entity(-1, 3, TextEntityKind::Spoiler), entity(4, 7, TextEntityKind::Pre)},
        kStyle);
    ASSERT_EQ(cut.links.size(), 1);
    EXPECT_EQ(cut.links[0].range, (TextRange{3, 2}));
    EXPECT_EQ(cut.spoilers, (QList<TextRange>{{0, 2}}));
    EXPECT_EQ(cut.blocks, (QList<TextBlock>{{{4, 1}, TextBlock::Kind::Code}}));
    const FormattedText empty =
        formatText({}, {entity(0, 3, TextEntityKind::Bold), entity(0, 1, TextEntityKind::Url)}, kStyle);
    EXPECT_TRUE(empty.formats.isEmpty() && empty.links.isEmpty());
}

TEST(FormattedText, BreaksLinesWhereTheTextDoesWithoutMovingOffsets)
{
    const FormattedText text = formatText(QStringLiteral("one\ntwo"), {entity(4, 3, TextEntityKind::Bold)}, kStyle);
    EXPECT_EQ(text.text, QStringLiteral("one\u2028two"));
    EXPECT_EQ(coveredBy(text, isBold), "two");
}

} // namespace formatted_text
} // namespace
} // namespace corvelle::testing
