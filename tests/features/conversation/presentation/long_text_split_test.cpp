// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/conversation/presentation/long_text_split.h"

#include <QString>
#include <gmock/gmock.h>

#include <optional>
#include <vector>

namespace corvelle::testing {
namespace {

/// The parts as texts; nothing when the text could not be cut.
std::optional<std::vector<QString>> partsOf(const QString &text, qsizetype limit)
{
    const auto spans = splitLongText(text, limit);
    if (!spans)
        return std::nullopt;
    std::vector<QString> parts;
    for (const TextSpan &span : *spans)
        parts.push_back(text.mid(span.start, span.length));
    return parts;
}

QString withoutSpaces(QString text)
{
    text.remove(QChar(' ')).remove(QChar('\n'));
    return text;
}

TEST(LongTextSplit, CutsWhereAPersonWouldAndNeverInsideACharacter)
{
    const QString emoji = QString::fromUtf8("😀"); // two UTF-16 units
    struct Case {
        const char *name;
        QString text;
        qsizetype limit;
        std::optional<std::vector<QString>> parts;
    };
    const Case cases[] = {
        {"fits: one part, as typed", QStringLiteral(" hello "), 10, std::vector<QString>{QStringLiteral(" hello ")}},
        {"exactly the limit", QStringLiteral("abcde"), 5, std::vector<QString>{QStringLiteral("abcde")}},
        {"at the last space", QStringLiteral("aaaa bbbb cccc"), 9,
         std::vector<QString>{QStringLiteral("aaaa bbbb"), QStringLiteral("cccc")}},
        {"a line break in the second half first", QStringLiteral("aaaaaa\nbb cc"), 10,
         std::vector<QString>{QStringLiteral("aaaaaa"), QStringLiteral("bb cc")}},
        {"a line break early on loses to a later space", QStringLiteral("aa\nbbbbb cc"), 10,
         std::vector<QString>{QStringLiteral("aa\nbbbbb"), QStringLiteral("cc")}},
        {"the spaces at a cut go", QStringLiteral("aaaa    bbbb"), 6,
         std::vector<QString>{QStringLiteral("aaaa"), QStringLiteral("bbbb")}},
        {"emoji counted in UTF-16 units", QStringLiteral("ab ") + emoji + emoji + QStringLiteral(" cd"), 6,
         std::vector<QString>{QStringLiteral("ab"), emoji + emoji, QStringLiteral("cd")}},
        {"many parts", QStringLiteral("one two three four five"), 8,
         std::vector<QString>{QStringLiteral("one two"), QStringLiteral("three"), QStringLiteral("four"),
                              QStringLiteral("five")}},
        {"a word longer than the limit", QStringLiteral("abcdefghijk"), 5, std::nullopt},
        {"a long word after a short one", QStringLiteral("ok abcdefghijk"), 5, std::nullopt},
        {"emoji with no space between", emoji + emoji + emoji, 5, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto parts = partsOf(c.text, c.limit);
        EXPECT_EQ(parts, c.parts);
        if (!parts)
            continue;
        QString joined;
        for (const QString &part : *parts) {
            EXPECT_LE(part.size(), c.limit);
            EXPECT_FALSE(part.front().isLowSurrogate() || part.back().isHighSurrogate()) << "a character cut";
            joined += part;
        }
        EXPECT_EQ(withoutSpaces(joined), withoutSpaces(c.text)) << "nothing but spaces lost";
    }
}

} // namespace
} // namespace corvelle::testing
