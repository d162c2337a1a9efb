// Exact comparisons for the caches of painting. Qt compares points with a relative
// tolerance, which calls two positions equal that round to different label texts; these
// compare numbers bit for bit (so -0 differs from 0 and a NaN equals its own copy).
#pragma once

#include <QList>
#include <QPointF>
#include <QTransform>

#include <cstring>

inline bool identicalBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

inline bool identicalPoint(const QPointF& a, const QPointF& b)
{
    return identicalBits(a.x(), b.x()) && identicalBits(a.y(), b.y());
}

inline bool identicalPoints(const QList<QPointF>& a, const QList<QPointF>& b)
{
    if (a.isSharedWith(b))
        return true;
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (!identicalPoint(a.at(i), b.at(i)))
            return false;
    }
    return true;
}

inline bool identicalTransform(const QTransform& a, const QTransform& b)
{
    return identicalBits(a.m11(), b.m11()) && identicalBits(a.m12(), b.m12()) && identicalBits(a.m13(), b.m13()) &&
           identicalBits(a.m21(), b.m21()) && identicalBits(a.m22(), b.m22()) && identicalBits(a.m23(), b.m23()) &&
           identicalBits(a.m31(), b.m31()) && identicalBits(a.m32(), b.m32()) && identicalBits(a.m33(), b.m33());
}
