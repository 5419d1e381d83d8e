// The inputs the benchmark writes for the native baseline: one line per
// entry, a name and its values (numbers as R prints them to 17 digits, or
// words), so that both sides compute from the same doubles.

#ifndef skarvel_bench_inputs_hpp
#define skarvel_bench_inputs_hpp

#include <map>
#include <string>
#include <vector>

namespace skarvel_bench {

    class Inputs {
      public:
        explicit Inputs(const std::string& file);
        double number(const std::string& name) const;
        std::vector<double> numbers(const std::string& name) const;
        std::string word(const std::string& name) const;

      private:
        const std::vector<std::string>& entry(const std::string& name) const;
        std::map<std::string, std::vector<std::string>> entries_;
    };
}

#endif
