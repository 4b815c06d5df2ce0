// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/conversation/presentation/long_text_split.h"

namespace corvelle {

namespace {

/// Where the part that starts at `from` ends: the position of the break after it, or -1.
qsizetype breakAfterPart(QStringView text, qsizetype from, qsizetype limit)
{
    const qsizetype last = from + limit; // within the text: the rest is longer than the limit
    for (qsizetype at = last; at > from + limit / 2; --at)
        if (text[at] == QLatin1Char('\n'))
            return at;
    for (qsizetype at = last; at > from; --at)
        if (text[at].isSpace())
            return at;
    return -1;
}

} // namespace

std::optional<std::vector<TextSpan>> splitLongText(QStringView text, qsizetype limit)
{
    std::vector<TextSpan> parts;
    if (limit <= 0)
        return std::nullopt;
    qsizetype from = 0;
    while (text.size() - from > limit) {
        const qsizetype cut = breakAfterPart(text, from, limit);
        if (cut < 0)
            return std::nullopt;
        qsizetype end = cut;
        while (end > from && text[end - 1].isSpace())
            --end;
        if (end > from)
            parts.push_back({from, end - from});
        from = cut;
        while (from < text.size() && text[from].isSpace())
            ++from;
    }
    if (from < text.size())
        parts.push_back({from, text.size() - from});
    return parts;
}

} // namespace corvelle
