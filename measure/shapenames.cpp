// Vocabulary tables of the shape types and the result columns.
#include "shapenames.h"

#include "shapetypes.h"
#include "textdictionary.h"
#include "ztshape.h"

namespace {

// The words of one shape type. A null groupKey or typeKey means the type has no such name; the
// prefix may be empty but is not null in the table.
struct TypeWords {
    const char* prefix;
    const char* groupKey;
    const char* typeKey;
};

const TypeWords typeWords[ShapeTypeCount] = {
    {"R", "ids_rect", "ids_rect"},
    {"E", "ids_ellipse", "ids_ellipse"},
    {"Py", "ids_polygon", "ids_polygon"},
    {"L", "ids_line", "ids_hline"},
    {"L", "ids_line", "ids_vline"},
    {"L", "ids_line", "ids_line"},
    {"Ao", "ids_arrow", "ids_arrow"},
    {"Pt", "ids_point", "ids_point"},
    {"A", "ids_angle", "ids_angle3p"},
    {"A", "ids_angle", "ids_angle4p"},
    {"P", "ids_parallel", "ids_parallel"},
    {"P", "ids_line4", "ids_line4"},
    {"V", "ids_vertical", "ids_vertical3p"},
    {"V", "ids_vertical", "ids_vertical4p"},
    {"C", "ids_circle", "ids_circle"},
    {"C", "ids_circle", "ids_circle2"},
    {"C", "ids_circle", "ids_circle3"},
    {"Cv", "ids_curve", "ids_curve"},
    {"An", "ids_annulus", "ids_annulus"},
    {"Tc", "ids_twocircles", "ids_twocircles"},
    {"Tc", "ids_twocircles", "ids_twocircle2p"},
    {"Ar", "ids_arc", "ids_arc"},
    {"T", "ids_text", "ids_text"},
    {"S", "ids_scalebar", "ids_scalebar"},
    {"", nullptr, "ids_calibrate"},
    {"L", "ids_line", nullptr},
    {"L", "ids_line", nullptr},
};

// Null for a number outside 0 .. 26, so callers test the result before reading it.
const TypeWords* wordsOf(int type)
{
    return type >= 0 && type < ShapeTypeCount ? &typeWords[type] : nullptr;
}

// Turns a missing key into a null string without asking the dictionary, as for the group of the
// calibration line.
QString lookupOrNull(const char* key)
{
    return key ? lookupString(key) : QString();
}

// Runs in step with valueColumnNames: entry i of both names the same column, so a column is added,
// moved or removed in both, and the 12 in measureColumnNames follows.
const char* const valueColumnKeys[] = {"ids_label",  "ids_text",   "ids_sheet2",    "ids_sheet7",
                                       "ids_sheet8", "ids_sheet3", "ids_perimeter", "ids_sheet4",
                                       "ids_sheet5", "ids_angle",  "ids_sheet9",    "ids_width"};
const char* const valueColumnNames[] = {"Label",     "Text", "Center", "Start", "End",      "Diameter",
                                        "Perimeter", "Area", "Length", "Angle", "Distance", "Width"};

// Only the list the flag selects is read and the lengths are not compared, so both must name the
// same columns in the same order.
QStringList translatedOrEnglish(bool translated, std::initializer_list<const char*> keys,
                                std::initializer_list<const char*> names)
{
    QStringList titles;
    if (translated) {
        for (const char* key : keys)
            titles << lookupString(key);
    } else {
        for (const char* name : names)
            titles << QString::fromLatin1(name);
    }
    return titles;
}

} // namespace

QString shapeLabelPrefix(int type)
{
    const TypeWords* words = wordsOf(type);
    return words ? QString::fromLatin1(words->prefix) : QString();
}

QString shapeGroupName(int type)
{
    const TypeWords* words = wordsOf(type);
    return words ? lookupOrNull(words->groupKey) : QString();
}

// Also null for the two cross lines, which have a group name but no type key.
QString shapeTypeName(int type)
{
    const TypeWords* words = wordsOf(type);
    return words ? lookupOrNull(words->typeKey) : QString();
}

QStringList measureColumnNames(bool translated)
{
    QStringList titles;
    for (int i = 0; i < 12; ++i)
        titles << (translated ? lookupString(valueColumnKeys[i]) : QString::fromLatin1(valueColumnNames[i]));
    return titles;
}

// The order is 4 leading columns, 12 value columns and 3 line columns, so value column i stands at
// 4 + i: Label at 4, Width at 15, LineWidth at 16.
QStringList propertyColumnNames(bool translated)
{
    return translatedOrEnglish(translated, {"ids_layer0", "ids_lock", "ids_type", "ids_name"},
                               {"Visible", "Lock", "Type", "Name"}) +
           measureColumnNames(translated) +
           translatedOrEnglish(translated, {"ids_linewidth", "ids_linecolor", "ids_linestyle"},
                               {"LineWidth", "LineColor", "LineStyle"});
}

// Titles are looked up at each call, so they match in the language then in use; a title made
// before a language change may fall through to ColumnNumber.
int columnKindByName(const QString& title)
{
    static const struct {
        const char* key;
        int kind;
    } kinds[] = {
        {"ids_layer0", ColumnVisible},      {"ids_lock", ColumnLock},
        {"ids_label", ColumnLabel},         {"ids_linewidth", ColumnLineWidth},
        {"ids_linecolor", ColumnLineColor}, {"ids_linestyle", ColumnLineStyle},
        {"ids_text", ColumnText},           {"ids_type", ColumnPlainText},
        {"ids_name", ColumnPlainText},      {"ids_sheet5", ColumnPlainText},
        {"ids_sheet2", ColumnPoint},        {"ids_sheet7", ColumnPoint},
        {"ids_sheet8", ColumnPoint},
    };
    // The first match wins, which decides the kind if two keys translate to the same word.
    for (const auto& entry : kinds) {
        if (title == lookupString(entry.key))
            return entry.kind;
    }
    return ColumnNumber;
}

// Counts by prefix, not by type or existing names: with one horizontal and one free line in the
// list, a new vertical line becomes "L3". Null entries are skipped.
QString nextShapeName(int type, const QList<ZtShape*>& shapes)
{
    const QString prefix = shapeLabelPrefix(type);
    int count = 0;
    for (const ZtShape* shape : shapes) {
        if (shape && shapeLabelPrefix(shape->type) == prefix)
            ++count;
    }
    return prefix + QString::number(count + 1);
}

// Replaces characters one for one, so the length stays the same: U+FF21 minus 0xFEE0 gives 0x41,
// "A".
QString toHalfWidthText(const QString& text)
{
    QString result = text;
    for (QChar& c : result) {
        const ushort code = c.unicode();
        if (code >= 0xFF01 && code <= 0xFF5E)
            c = QChar(ushort(code - 0xFEE0));
        else if (code == 0x3000)
            c = QLatin1Char(' ');
    }
    return result;
}
