// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/chats/presentation/search_highlight.h"

#include <QStringList>

#include <algorithm>

namespace corvelle {
namespace {

/// How many characters before the first match a cut text keeps, at most.
constexpr int kSnippetContext = 12;

bool startsWord(const QString &text, qsizetype at)
{
    return at == 0 || !text.at(at - 1).isLetterOrNumber();
}

/// Every place of `word` in `text`: at the start of a word of the text when it is at any, else
/// anywhere.
void addMatchesOf(const QString &text, const QString &word, TextMatches &matches)
{
    TextMatches anywhere;
    TextMatches atWordStarts;
    for (qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(word, at + 1, Qt::CaseInsensitive)) {
        const TextMatch match{int(at), int(word.size())};
        anywhere.append(match);
        if (startsWord(text, at))
            atWordStarts.append(match);
    }
    matches.append(atWordStarts.isEmpty() ? anywhere : atWordStarts);
}

} // namespace

TextMatches findMatches(const QString &text, const QString &query)
{
    TextMatches found;
    const QStringList words = query.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &word : words)
        addMatchesOf(text, word, found);
    std::sort(found.begin(), found.end(), [](const TextMatch &a, const TextMatch &b) {
        return a.start < b.start || (a.start == b.start && a.length > b.length);
    });
    TextMatches merged;
    for (const TextMatch &match : found) {
        if (!merged.isEmpty() && match.start <= merged.last().start + merged.last().length) {
            TextMatch &last = merged.last();
            last.length = std::max(last.length, match.start + match.length - last.start);
        } else {
            merged.append(match);
        }
    }
    return merged;
}

SearchSnippet searchSnippet(const QString &text, const QString &query)
{
    SearchSnippet snippet{text.simplified(), {}};
    snippet.matches = findMatches(snippet.text, query);
    if (snippet.matches.isEmpty() || snippet.matches.first().start <= kSnippetLead)
        return snippet;
    // Start at a word's beginning a little before the first match, or at the match itself.
    const int first = snippet.matches.first().start;
    int begin = first - kSnippetContext;
    const qsizetype space = snippet.text.indexOf(QLatin1Char(' '), begin);
    if (space >= 0 && space < first)
        begin = int(space) + 1;
    const QString ellipsis = QStringLiteral("…");
    snippet.text = ellipsis + snippet.text.mid(begin);
    for (TextMatch &match : snippet.matches)
        match.start += int(ellipsis.size()) - begin;
    return snippet;
}

} // namespace corvelle
