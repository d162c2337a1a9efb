// The safe substituter for language texts.
#include "textformat.h"

#include <cmath>

namespace {

// Gives the text for %d. Floating values are cut here because QVariant's own toLongLong rounds
// them: 2.7 must give "2", not "3".
QString integerText(const QVariant& value)
{
    bool ok = false;
    const int type = value.userType();
    if (type == QMetaType::Double || type == QMetaType::Float) {
        // Whole part, as an integer conversion would give; out-of-range values as text.
        const double d = value.toDouble();
        // The limit lies just below 2^63 (about 9.22e18), so the cast cannot overflow; NaN and
        // infinities fail isfinite and come out as text.
        if (std::isfinite(d) && std::fabs(d) < 9.2e18)
            return QString::number(static_cast<qlonglong>(std::trunc(d)));
        return value.toString();
    }
    const qlonglong n = value.toLongLong(&ok);
    return ok ? QString::number(n) : value.toString();
}

QString fixedText(const QVariant& value, int decimals)
{
    bool ok = false;
    const double d = value.toDouble(&ok);
    return ok ? QString::number(d, 'f', decimals) : value.toString();
}

} // namespace

// Works in one pass from left to right. Values go straight to the output and are not scanned
// again, so a "%d" inside a value stays as it is.
QString formatText(const QString& text, const QVariantList& values)
{
    QString out;
    out.reserve(text.size() + 16);
    int next = 0;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('%') || i + 1 >= n) {
            out += c;
            continue;
        }
        const QChar s = text.at(i + 1);
        // Tested before the specifiers and takes no value: "%%d" gives "%d".
        if (s == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        int decimals = -1;
        int length = 0;  // characters after '%'
        QChar kind;
        if (s == QLatin1Char('d') || s == QLatin1Char('s') || s == QLatin1Char('f')) {
            kind = s;
            length = 1;
            if (s == QLatin1Char('f'))
                decimals = 6;
        } else if (s == QLatin1Char('.')) {
            // %.Nf with one or two digits
            int j = i + 2;
            int digits = 0;
            int value = 0;
            while (j < n && digits < 2 && text.at(j).isDigit()) {
                value = value * 10 + text.at(j).digitValue();
                ++j;
                ++digits;
            }
            if (digits > 0 && j < n && text.at(j) == QLatin1Char('f')) {
                kind = QLatin1Char('f');
                decimals = value;
                // For "%.2f" j stops at i + 3, so length is 3. A third digit, as in "%.123f", is
                // no match.
                length = j - i;
            }
        }
        // Only the "%" is copied and next stays put, so "%x %d" with the value 5 gives "%x 5".
        if (kind.isNull() || next >= values.size()) {
            out += c;  // not ours, or no value left: copy as it stands
            continue;
        }
        const QVariant& value = values.at(next++);
        if (kind == QLatin1Char('d'))
            out += integerText(value);
        else if (kind == QLatin1Char('s'))
            out += value.toString();
        else
            out += fixedText(value, decimals);
        // Skips the specifier's characters after "%"; the loop's own ++i steps over the "%".
        i += length;
    }
    return out;
}
