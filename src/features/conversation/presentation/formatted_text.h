// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/telegram/domain/message_content.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QUrl>

#include <vector>

namespace corvelle {

/// A stretch of the text, in UTF-16 code units (QString indices).
struct TextRange {
    int start = 0;
    int length = 0;

    int end() const { return start + length; }
    bool contains(int position) const { return position >= start && position < end(); }
    friend bool operator==(const TextRange &, const TextRange &) = default;
};

/// A stretch of the text drawn as a link, and where it leads.
struct TextLink {
    TextRange range;
    TextEntityKind kind = TextEntityKind::Url;
    /// Where an outside program takes the reader: a web address (http:// added to one written
    /// without a scheme), "mailto:" and the address, "tel:" and the number. Empty for links
    /// within Telegram (mentions, hashtags, cashtags, bot commands), which only the program
    /// itself can follow.
    QUrl url;
    /// What the link names, for every kind: the address as `url` has it, or the text itself
    /// ("@ann", "#news", "$USD", "/start"), or "tg://user?id=<id>" for a user named by id.
    QString target;

    friend bool operator==(const TextLink &, const TextLink &) = default;
};

/// A block that stands apart from the text around it: a block of code or a quotation. The
/// painter gives it a background or a bar beside its lines.
struct TextBlock {
    enum class Kind : std::uint8_t { Code, Quote };
    TextRange range;
    Kind kind = Kind::Code;

    friend bool operator==(const TextBlock &, const TextBlock &) = default;
};

/// The colours and font that formatting needs, taken from the surface that the text lies on.
struct TextStyle {
    /// Links, mentions, hashtags and the like.
    QColor link;
    /// Behind inline code; none when invalid.
    QColor codeBackground;
    /// The size of monospace text: the body font's, so that code does not stand out by size.
    qreal pixelSize = 0;
};

/// A message's text as a QTextLayout paints it.
///
/// `text` is the message's text with its line breaks as QTextLayout breaks lines (U+2028 for
/// "\n"), so indices are those of the original text. `formats` never overlap and are sorted by
/// start: where entities overlap (a bold word in a link, italic across bold), the stretch they
/// share carries both. Entities that lie partly outside the text are cut to it; those of no
/// length or wholly outside it are dropped, and none splits a character outside the Basic
/// Multilingual Plane (a surrogate pair): such an edge moves outwards to take the whole pair.
struct FormattedText {
    QString text;
    QList<QTextLayout::FormatRange> formats;
    /// Sorted by start. Overlapping links keep the first in the entities' order.
    QList<TextLink> links;
    /// Hidden until the reader reveals them, sorted by start.
    QList<TextRange> spoilers;
    QList<TextBlock> blocks;

    /// The link at `position`, or null.
    const TextLink *linkAt(int position) const;
    /// The index in `spoilers` of the spoiler at `position`, or -1.
    int spoilerAt(int position) const;
    /// The merged format at `position` (an empty format outside every range).
    QTextCharFormat formatAt(int position) const;
};

/// `text` with TDLib's `entities` (offsets and lengths in UTF-16 code units) turned into formats,
/// links, spoilers and blocks. Bold, italic, underline and strikethrough as such; inline code
/// and code blocks in the system's fixed-pitch font; links of every kind (web addresses, e-mail
/// addresses, phone numbers, mentions, hashtags, cashtags, bot commands) in `style.link`.
/// Spoilers, quotations and code blocks are left to the painter, as `spoilers` and `blocks`.
FormattedText formatText(const QString &text, const std::vector<TextEntity> &entities, const TextStyle &style);

/// The address that a web link's text leads to: the text, with "http://" before it when it names
/// no scheme ("example.com/a" → "http://example.com/a"). Invalid for empty text.
QUrl webLinkUrl(const QString &text);

} // namespace corvelle
