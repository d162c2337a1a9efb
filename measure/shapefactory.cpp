// The table of shape kinds: for each type number, how to make one and how to copy one.
#include "shapefactory.h"

#include "ztangle.h"
#include "ztannulus.h"
#include "ztarc.h"
#include "ztarrow.h"
#include "ztcalibrationshape.h"
#include "ztcircle.h"
#include "ztcrossline.h"
#include "ztcurve.h"
#include "ztellipse.h"
#include "ztlineshape.h"
#include "ztparallel.h"
#include "ztpoint.h"
#include "ztpolygon.h"
#include "ztrect.h"
#include "ztscalebar.h"
#include "zttext.h"
#include "zttwocircles.h"
#include "ztvertical.h"

namespace {

// Both functions return a new object that the caller owns; createShape and copyShape wrap it in a
// unique_ptr at once.
struct ShapeKind {
    int type;
    ZtShape* (*create)();
    ZtShape* (*copy)(const ZtShape&);
};

// Builds the entry of one class, which needs a constant Type, a default constructor and a copy
// constructor. The lambdas capture nothing, so they convert to plain function pointers.
template <typename Kind> constexpr ShapeKind kind()
{
    return {Kind::Type, [] { return static_cast<ZtShape*>(new Kind); },
            [](const ZtShape& shape) {
                // The cast is unchecked: it holds only if the shape really is a Kind, which
                // copyShape infers from the type number alone.
                return static_cast<ZtShape*>(new Kind(static_cast<const Kind&>(shape)));
            }};
}

// A class missing here can be neither created nor copied. Type numbers must differ, since kindOf
// stops at the first match.
const ShapeKind kinds[] = {
    kind<ZtRect>(),
    kind<ZtEllipse>(),
    kind<ZtPolygon>(),
    kind<ZtHLine>(),
    kind<ZtVLine>(),
    kind<ZtArbLine>(),
    kind<ZtArrow>(),
    kind<ZtPoint>(),
    kind<ZtAngle>(),
    kind<Zt4PtAngle>(),
    kind<ZtParallel>(),
    kind<ZtTwoParallels>(),
    kind<ZtVertical>(),
    kind<Zt4PtVertical>(),
    kind<ZtCircle>(),
    kind<Zt2PtCircle>(),
    kind<Zt3PtCircle>(),
    kind<ZtCurve>(),
    kind<ZtAnnulus>(),
    kind<ZtTwoCircles>(),
    kind<Zt3PtTwoCircles>(),
    kind<ZtArc>(),
    kind<ZtText>(),
    kind<ZtScaleBar>(),
    kind<ZtCalibrationShape>(),
    kind<ZtCrossHLine>(),
    kind<ZtCrossVLine>(),
};

const ShapeKind* kindOf(int type)
{
    for (const ShapeKind& entry : kinds) {
        if (entry.type == type)
            return &entry;
    }
    return nullptr;
}

} // namespace

// Null for a type without an entry, so the result needs a check before use.
std::unique_ptr<ZtShape> createShape(int type)
{
    const ShapeKind* entry = kindOf(type);
    return std::unique_ptr<ZtShape>(entry ? entry->create() : nullptr);
}

std::unique_ptr<ZtShape> copyShape(const ZtShape& shape)
{
    // The stored type number picks the copy function, so it must agree with the object's real
    // class. An unlisted number gives null.
    const ShapeKind* entry = kindOf(shape.type);
    return std::unique_ptr<ZtShape>(entry ? entry->copy(shape) : nullptr);
}
