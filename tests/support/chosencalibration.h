// A main window with three calibrations, the middle one chosen from the keyboard.
#pragma once

#include "mainwindow.h"
#include "ztmeasurebar.h"

#include <QComboBox>
#include <QTest>

namespace TestSupport {

// Gives the window the calibrations 10x, 20x and 40x and chooses "20x" as the user does:
// two Down keys on the magnification box. A failed check fails the calling test.
inline void chooseMiddleOfThreeCalibrations(MainWindow& window)
{
    window.calibrations = {{"10x", 1e6, 2}, {"20x", 2e6, 2}, {"40x", 4e6, 2}};
    window.measureBar->setMagnifications(window.calibrations);
    QComboBox* magnification = window.measureBar->magnificationCombo;
    QTest::keyClick(magnification, Qt::Key_Down);
    QTest::keyClick(magnification, Qt::Key_Down);
    QCOMPARE(magnification->currentText(), QString("20x"));
}

} // namespace TestSupport
