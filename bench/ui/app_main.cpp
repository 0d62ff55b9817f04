// The main program of the benchmarks that show windows: the application stands before the
// first benchmark and goes when main returns, before the program's static objects and Qt's
// own. An application kept in a function's static outlived Qt's device and font registries at
// exit and crashed there, after the figures were printed.

#include <benchmark/benchmark.h>

#include <QApplication>

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    QApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
