// The main window's construction, which reads the settings, with settings files a user may
// meet: none, values of the wrong type, a calibration array that claims two billion
// entries, the most calibrations read back, 4 MB of keys and 100 MB of keys (read like
// any other). Each run writes its file anew.
// Prints last, for every file:
//   settings <file>: start-up M ms, D ms more than with none (goal < 2000)
#include "appidentity.h"
#include "mainwindow.h"
#include "sdkfunctiontable.h"
#include "settingsaccess.h"
#include "startup.h"
#include "textdictionary.h"

#include "runtimesreporter.h"
#include "windowbenchmain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

struct SettingsCase {
    const char* name;
    QByteArray (*text)();
};

QByteArray keysUpTo(qint64 size)
{
    QByteArray text = "[General]\n";
    while (text.size() + 64 < size)
        text += "key" + QByteArray::number(text.size()) + "=" + QByteArray(40, 'x') + "\n";
    return text;
}

const SettingsCase cases[] = {
    {"none", [] { return QByteArray(); }},
    {"wrong types", [] {
         return QByteArray("[General]\nSavePath_Image=@Rect(1 2 3 4)\nSavePath_Video=@Size(1 2)\n"
                           "Trigger_ShowMode=abc\nPanelWidth=wide\nMeasureWithLayer=@Rect(0 0 1 1)\n"
                           "[Default_Property]\n1\\DefaultWidth=1000000\nsize=25\n");
     }},
    {"calibration size 2000000000", [] {
         return QByteArray("[Calibration]\n1\\Magnification=10X\n1\\Resolution=1000\n1\\Unit=2\n"
                           "size=2000000000\n");
     }},
    {"1000 calibrations", [] {
         QByteArray text = "[Calibration]\n";
         for (int i = 1; i <= 1000; ++i)
             text += QByteArray::number(i) + "\\Magnification=" + QByteArray::number(i) + "X\n" +
                     QByteArray::number(i) + "\\Resolution=" + QByteArray::number(1000 * i) + "\n" +
                     QByteArray::number(i) + "\\Unit=2\n";
         return text + "size=1000\n";
     }},
    {"4 MB of keys", [] { return keysUpTo(4 * 1024 * 1024); }},
    {"100 MB of keys", [] { return keysUpTo(100 * 1024 * 1024); }},
};

QString settingsFile()
{
    return QFileInfo(QSettings(QString::fromLatin1(makerName()), QString::fromLatin1(productName())).fileName())
        .absoluteFilePath();
}

void BM_StartUp(benchmark::State& state)
{
    const SettingsCase& c = cases[state.range(0)];
    const QByteArray text = c.text();
    const QString path = settingsFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        QFile::remove(path + QStringLiteral(".damaged"));
        if (!text.isEmpty()) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
                state.SkipWithError("the settings file could not be written");
                break;
            }
        }
        state.ResumeTiming();
        MainWindow window;
        benchmark::DoNotOptimize(&window);
    }
    state.SetLabel(c.name);
}
BENCHMARK(BM_StartUp)->DenseRange(0, int(std::size(cases)) - 1)->Unit(benchmark::kMillisecond)->UseRealTime();

class GoalReporter : public RunTimesReporter
{
public:
    void printSummary() const
    {
        const double none = at("BM_StartUp/0/real_time");
        // The console reporter ends its table with a colour reset: the lines start afresh.
        std::printf("\n");
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const double ms = at("BM_StartUp/" + std::to_string(i) + "/real_time");
            if (ms >= 0 && none >= 0)
                std::printf("settings %s: start-up %.0f ms, %.0f ms more than with none (goal < 2000)\n",
                            cases[i].name, ms, ms - none);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    return runWindowBench(argc, argv, "startup_bench", MIRELVA_APP_DIR, QString(), [&] {
        GoalReporter reporter;
        return runAndReport(argc, argv, reporter, [&] { reporter.printSummary(); });
    });
}
