// The native baseline of the benchmark: the cases of bench/native-baseline.R
// computed by QuantLib with native curves and surfaces, in this process
// alone. For each case named on the command line it prints one line: the
// name, the seconds of its second computation (what the package's call
// does, from building the market to the results) and the results, to 17
// digits.
//     skarvel-native INPUTS CASE...

#include "cases.hpp"
#include <chrono>
#include <cstdio>
#include <exception>

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s INPUTS CASE...\n", argv[0]);
        return 2;
    }
    try {
        const skarvel_bench::Inputs inputs(argv[1]);
        const skarvel_bench::Context context(inputs);
        for (int i = 2; i < argc; ++i) {
            const skarvel_bench::Case& computation = skarvel_bench::caseNamed(argv[i]);
            computation.prepare(context);
            // Once untimed: a fresh process would otherwise pay for loading
            // QuantLib's code and binding its symbols, which the package's
            // long-lived session paid before.
            computation.compute(context);
            const auto start = std::chrono::steady_clock::now();
            const std::vector<double> values = computation.compute(context);
            const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
            std::printf("%s %.6f", argv[i], seconds.count());
            for (double value : values)
                std::printf(" %.17g", value);
            std::printf("\n");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "skarvel-native: %s\n", e.what());
        return 1;
    }
    return 0;
}
