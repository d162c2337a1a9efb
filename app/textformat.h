// Puts values into a text from a language file. Language files are outside data, so
// their texts never reach a printf-style formatter: this substituter knows only %d, %s,
// %f, %.Nf and %%, and copies every other "%" sequence, and every specifier left without
// a value, as it stands.
#pragma once

#include <QString>
#include <QVariantList>

QString formatText(const QString& text, const QVariantList& values);

template <typename... Values>
QString formatText(const QString& text, const Values&... values)
{
    return formatText(text, QVariantList{QVariant(values)...});
}
