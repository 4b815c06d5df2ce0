// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/conversation/presentation/formatted_text.h"

#include <QFontDatabase>
#include <QRegularExpression>

#include <algorithm>

namespace corvelle {

namespace {

/// An entity cut to the text, or an empty range when nothing of it lies in the text.
TextRange clampToText(const TextEntity &entity, const QString &text)
{
    const qint64 size = text.size();
    if (entity.length <= 0)
        return {};
    qint64 start = std::max<qint64>(0, entity.offset);
    qint64 end = std::min<qint64>(size, static_cast<qint64>(entity.offset) + entity.length);
    if (start >= end)
        return {};
    // A surrogate pair is one character: an edge inside it moves outwards.
    if (start > 0 && text.at(start).isLowSurrogate() && text.at(start - 1).isHighSurrogate())
        --start;
    if (end < size && text.at(end).isLowSurrogate() && text.at(end - 1).isHighSurrogate())
        ++end;
    return {static_cast<int>(start), static_cast<int>(end - start)};
}

bool isLink(TextEntityKind kind)
{
    switch (kind) {
    case TextEntityKind::Url:
    case TextEntityKind::TextUrl:
    case TextEntityKind::EmailAddress:
    case TextEntityKind::PhoneNumber:
    case TextEntityKind::Mention:
    case TextEntityKind::MentionName:
    case TextEntityKind::Hashtag:
    case TextEntityKind::Cashtag:
    case TextEntityKind::BotCommand:
        return true;
    default:
        return false;
    }
}

QTextCharFormat monospaceFormat(const TextStyle &style)
{
    QTextCharFormat format;
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    format.setFontFamilies(fixed.families().isEmpty() ? QStringList{fixed.family()} : fixed.families());
    format.setFontFixedPitch(true);
    format.setFontStyleHint(QFont::Monospace);
    if (style.pixelSize > 0)
        format.setProperty(QTextFormat::FontPixelSize, qRound(style.pixelSize));
    return format;
}

/// The format that an entity gives its text; empty for those left to the painter.
QTextCharFormat formatOf(TextEntityKind kind, const TextStyle &style)
{
    QTextCharFormat format;
    switch (kind) {
    case TextEntityKind::Bold:
        format.setFontWeight(QFont::Bold);
        break;
    case TextEntityKind::Italic:
        format.setFontItalic(true);
        break;
    case TextEntityKind::Underline:
        format.setFontUnderline(true);
        break;
    case TextEntityKind::Strikethrough:
        format.setFontStrikeOut(true);
        break;
    case TextEntityKind::Code:
        format = monospaceFormat(style);
        if (style.codeBackground.isValid())
            format.setBackground(style.codeBackground);
        break;
    case TextEntityKind::Pre:
        format = monospaceFormat(style);
        break;
    default:
        if (isLink(kind))
            format.setForeground(style.link);
        break;
    }
    return format;
}

TextLink linkOf(const TextEntity &entity, TextRange range, const QString &text)
{
    TextLink link{range, entity.kind, {}, {}};
    const QString shown = text.mid(range.start, range.length);
    switch (entity.kind) {
    case TextEntityKind::Url:
        link.url = webLinkUrl(shown);
        break;
    case TextEntityKind::TextUrl:
        link.url = webLinkUrl(entity.argument.empty() ? shown : QString::fromStdString(entity.argument).trimmed());
        break;
    case TextEntityKind::EmailAddress:
        link.url = QUrl(QStringLiteral("mailto:") + shown.trimmed());
        break;
    case TextEntityKind::PhoneNumber: {
        QString number;
        for (const QChar c : shown) {
            if (c.isDigit() || (c == QLatin1Char('+') && number.isEmpty()))
                number += c;
        }
        link.url = QUrl(QStringLiteral("tel:") + number);
        break;
    }
    case TextEntityKind::MentionName:
        link.target = QStringLiteral("tg://user?id=%1").arg(entity.userId);
        return link;
    default:
        link.target = shown;
        return link;
    }
    link.target = link.url.toString();
    return link;
}

} // namespace

QUrl webLinkUrl(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*://"));
    if (scheme.match(trimmed).hasMatch())
        return QUrl(trimmed);
    return QUrl(QStringLiteral("http://") + trimmed);
}

const TextLink *FormattedText::linkAt(int position) const
{
    for (const TextLink &link : links) {
        if (link.range.contains(position))
            return &link;
    }
    return nullptr;
}

int FormattedText::spoilerAt(int position) const
{
    for (int i = 0; i < spoilers.size(); ++i) {
        if (spoilers[i].contains(position))
            return i;
    }
    return -1;
}

QTextCharFormat FormattedText::formatAt(int position) const
{
    for (const QTextLayout::FormatRange &range : formats) {
        if (position >= range.start && position < range.start + range.length)
            return range.format;
    }
    return {};
}

FormattedText formatText(const QString &text, const std::vector<TextEntity> &entities, const TextStyle &style)
{
    FormattedText result;
    result.text = text;
    result.text.replace(QLatin1Char('\n'), QChar::LineSeparator);

    struct Styled {
        TextRange range;
        QTextCharFormat format;
    };
    QList<Styled> styled;
    QList<int> edges;
    for (const TextEntity &entity : entities) {
        const TextRange range = clampToText(entity, text);
        if (range.length <= 0)
            continue;
        switch (entity.kind) {
        case TextEntityKind::Spoiler:
            result.spoilers.append(range);
            break;
        case TextEntityKind::Pre:
            result.blocks.append({range, TextBlock::Kind::Code});
            break;
        case TextEntityKind::BlockQuote:
            result.blocks.append({range, TextBlock::Kind::Quote});
            break;
        default:
            break;
        }
        if (isLink(entity.kind)) {
            const bool overlaps = std::any_of(result.links.cbegin(), result.links.cend(), [&](const TextLink &link) {
                return link.range.start < range.end() && range.start < link.range.end();
            });
            if (!overlaps)
                result.links.append(linkOf(entity, range, text));
        }
        const QTextCharFormat format = formatOf(entity.kind, style);
        if (format.properties().isEmpty())
            continue;
        styled.append({range, format});
        edges.append(range.start);
        edges.append(range.end());
    }

    // The text cut at every entity's edges: each piece carries the formats of all entities that
    // cover it, merged in the entities' order, and pieces alike in format join again.
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    for (int i = 0; i + 1 < edges.size(); ++i) {
        const int start = edges[i];
        const int end = edges[i + 1];
        QTextCharFormat merged;
        bool covered = false;
        for (const Styled &piece : styled) {
            if (piece.range.start <= start && piece.range.end() >= end) {
                merged.merge(piece.format);
                covered = true;
            }
        }
        if (!covered)
            continue;
        if (!result.formats.isEmpty()) {
            QTextLayout::FormatRange &last = result.formats.last();
            if (last.start + last.length == start && last.format == merged) {
                last.length = end - last.start;
                continue;
            }
        }
        result.formats.append({start, end - start, merged});
    }

    auto byStart = [](const auto &a, const auto &b) { return a.range.start < b.range.start; };
    std::stable_sort(result.links.begin(), result.links.end(), byStart);
    std::stable_sort(result.blocks.begin(), result.blocks.end(), byStart);
    std::stable_sort(result.spoilers.begin(), result.spoilers.end(),
                     [](const TextRange &a, const TextRange &b) { return a.start < b.start; });
    return result;
}

} // namespace corvelle
