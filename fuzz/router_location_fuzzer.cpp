// SPDX-License-Identifier: GPL-3.0-or-later
// Location normalisation on any text: as UTF-8 (what a host's initial route could hold) or as raw
// UTF-16 code units, lone surrogates included. The path gains a leading "/" when it has none and
// loses at most one trailing "/"; query and fragment stay as they are.
#include "app/router.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void fail(const char *what, const QString &location)
{
    std::fprintf(stderr, "router_location: %s for \"%s\"\n", what, location.toUtf8().constData());
    std::abort();
}

void check(const QString &location)
{
    const QString normalized = corvelle::Router::normalizeLocation(location);
    qsizetype cut = 0; // where the query or the fragment begins
    while (cut < location.size() && location[cut] != QLatin1Char('?') && location[cut] != QLatin1Char('#'))
        ++cut;
    const QString path = location.left(cut);
    const QString rest = location.mid(cut);
    if (!normalized.endsWith(rest))
        fail("query or fragment changed", location);
    const QString normalizedPath = normalized.left(normalized.size() - rest.size());
    // What normalising promises, each on its own rather than the rule done again: the path starts
    // with "/", keeps what it held, and loses at most one character at its end, a "/", which it
    // loses whenever it has one to spare.
    if (!normalizedPath.startsWith(QLatin1Char('/')))
        fail("the path does not start with /", location);
    const QString held = path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
    const QString kept = normalizedPath.mid(1);
    if (!held.startsWith(kept))
        fail("the path lost or changed what it held", location);
    const qsizetype lost = held.size() - kept.size();
    if (lost > 1 || (lost == 1 && !held.endsWith(QLatin1Char('/'))))
        fail("the path lost more than one trailing /", location);
    if (lost == 0 && !held.isEmpty() && held.endsWith(QLatin1Char('/')))
        fail("a trailing / was kept", location);
    (void)corvelle::Router::startLocation(location);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto *text = reinterpret_cast<const char *>(data + 1);
    const std::size_t length = size - 1;
    if (data[0] & 1) {
        std::u16string units(length / sizeof(char16_t), u'\0'); // aligned copy
        std::memcpy(units.data(), text, units.size() * sizeof(char16_t));
        check(QString(reinterpret_cast<const QChar *>(units.data()), qsizetype(units.size())));
    } else
        check(QString::fromUtf8(text, qsizetype(length)));
    return 0;
}
