// The numbers that shapes, records and stored annotations share: the shape types, the
// label flag bits of a shape's two label words, and the quantity kinds of label lines.
#pragma once

enum ShapeType {
    ShapeRect = 0,
    ShapeEllipse = 1,
    ShapePolygon = 2,
    ShapeHLine = 3,
    ShapeVLine = 4,
    ShapeArbLine = 5,
    ShapeArrow = 6,
    ShapePoint = 7,
    ShapeAngle = 8,
    Shape4PtAngle = 9,
    ShapeParallel = 10,
    ShapeTwoParallels = 11,
    ShapeVertical = 12,
    Shape4PtVertical = 13,
    ShapeCircle = 14,
    Shape2PtCircle = 15,
    Shape3PtCircle = 16,
    ShapeCurve = 17,
    ShapeAnnulus = 18,
    ShapeTwoCircles = 19,
    Shape3PtTwoCircles = 20,
    ShapeArc = 21,
    ShapeText = 22,
    ShapeScaleBar = 23,
    ShapeCalibration = 24,
    ShapeCrossHLine = 25,
    ShapeCrossVLine = 26,
    ShapeTypeCount = 27,
    // Types 0 .. 24 have a default appearance record.
    ShapePropertyCount = 25
};

// Bits of labelsAvailable and labelsShown.
enum LabelFlag {
    LabelPerimeter = 0x1,
    LabelArea = 0x2,
    LabelAxes = 0x4,
    LabelLength = 0x8,
    LabelPosition = 0x10,
    LabelAngle = 0x20,
    LabelDistance = 0x40,
    LabelDiameter = 0x80,
    LabelLengthWidth = 0x100
};

// What one label line shows; numbered apart from the flag bits.
enum QuantityKind {
    QuantityPerimeter = 0,
    QuantityArea = 1,
    QuantityAxisA = 2,
    QuantityAxisB = 3,
    QuantityLength = 4,
    QuantityPosition = 5,
    QuantityAngle = 6,
    QuantityDistance = 7,
    QuantityDiameter = 8,
    QuantityWidth = 9
};

// The constant every shape formula uses for pi.
constexpr double shapePi = 3.1415926;
