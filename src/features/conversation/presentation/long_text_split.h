// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringView>

#include <optional>
#include <vector>

namespace corvelle {

/// A stretch of a text: where it starts and how long it is, in UTF-16 code units (QString's, and
/// the units of TDLib's "message_text_length_max").
struct TextSpan {
    qsizetype start = 0;
    qsizetype length = 0;
    friend bool operator==(const TextSpan &, const TextSpan &) = default;
};

/// Cuts a text longer than `limit` into the messages that carry it, in order, each at most
/// `limit` long. A cut falls where a person would make it: at the last line break in the second
/// half of the part, or else at its last space; the spaces at a cut go with it. The whole text
/// is one part when it fits. Nothing when a stretch of `limit` units has no space to cut at (one
/// long word or link), which the caller refuses as too long. A cut never falls inside a
/// character, as it falls only at a space.
std::optional<std::vector<TextSpan>> splitLongText(QStringView text, qsizetype limit);

} // namespace corvelle
