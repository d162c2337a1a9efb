// Exact comparisons for the caches of painting. Qt compares points with a relative
// tolerance, which calls two positions equal that round to different label texts; these
// compare numbers bit for bit (so -0 differs from 0 and a NaN equals its own copy).
#pragma once

#include <QList>
#include <QPointF>
#include <QTransform>

#include <cstring>

inline bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

inline bool samePoint(const QPointF& a, const QPointF& b)
{
    return sameBits(a.x(), b.x()) && sameBits(a.y(), b.y());
}

inline bool samePoints(const QList<QPointF>& a, const QList<QPointF>& b)
{
    if (a.isSharedWith(b))
        return true;
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (!samePoint(a.at(i), b.at(i)))
            return false;
    }
    return true;
}

inline bool sameTransform(const QTransform& a, const QTransform& b)
{
    return sameBits(a.m11(), b.m11()) && sameBits(a.m12(), b.m12()) && sameBits(a.m13(), b.m13()) &&
           sameBits(a.m21(), b.m21()) && sameBits(a.m22(), b.m22()) && sameBits(a.m23(), b.m23()) &&
           sameBits(a.m31(), b.m31()) && sameBits(a.m32(), b.m32()) && sameBits(a.m33(), b.m33());
}
