// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

namespace corvelle {

/// A stretch of a text that matches a search: its first character and how many characters.
struct TextMatch {
    int start = 0;
    int length = 0;

    friend bool operator==(const TextMatch &, const TextMatch &) = default;
};
using TextMatches = QList<TextMatch>;

/// Where the words of `query` occur in `text`, ignoring case: each word where a word of the text
/// starts with it (as the server matches), or, for a word that starts none, wherever it occurs.
/// In order, with matches that touch or overlap merged. Nothing for a blank query.
TextMatches findMatches(const QString &text, const QString &query);

/// A found message's text as its row shows it, with the matches in it.
struct SearchSnippet {
    QString text;
    TextMatches matches;
};

/// `text` on one line (its runs of white space as one space), cut so that its first match shows
/// near the start of the row: a first match further in than kSnippetLead characters is preceded
/// by "…" and at most a few words before it.
SearchSnippet searchSnippet(const QString &text, const QString &query);

/// How far into a text its first match may lie before the snippet cuts the text's start.
inline constexpr int kSnippetLead = 24;

} // namespace corvelle

Q_DECLARE_METATYPE(corvelle::TextMatches)
