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
    if (!normalizedPath.startsWith(QLatin1Char('/')))
        fail("the path does not start with /", location);
    QString expected = path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
    if (expected.size() > 1 && expected.endsWith(QLatin1Char('/')))
        expected.chop(1);
    if (normalizedPath != expected)
        fail("the path is not the one normalised by the rule", location);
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
