// Making shapes by type number and copying them by kind. A new kind joins by adding its
// class and one line to the table in shapefactory.cpp.
#pragma once

#include "ztshape.h"

#include <memory>

// A new shape of the type with its defaults; null for a type no kind is made for.
std::unique_ptr<ZtShape> createShape(int type);
// A copy of the shape made by its kind's copy construction; null for an unknown type.
std::unique_ptr<ZtShape> copyShape(const ZtShape& shape);
