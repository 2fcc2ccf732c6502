// The decimal separator of the regional settings as the window's tools take it (QLocale), for
// the kalvo program, which has no Qt of its own and loads this module only when it needs it.

#include <QByteArray>
#include <QLocale>

#include <cstring>

/// Writes the separator (UTF-8, NUL-terminated) into `out`; gives its length, or -1 when it
/// does not fit into `size` bytes.
extern "C" __attribute__((visibility("default"))) int kalvoRegionalDecimalPoint(char* out,
                                                                                int size) {
    const QByteArray point = QLocale::system().decimalPoint().toUtf8();
    if (point.isEmpty() || point.size() >= size)
        return -1;
    std::memcpy(out, point.constData(), static_cast<std::size_t>(point.size()));
    out[point.size()] = '\0';
    return static_cast<int>(point.size());
}
