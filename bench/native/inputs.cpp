/*
 * Reads a text file of names and values into a map of unparsed words, and converts them to numbers
 * when they are asked for. A malformed number is therefore reported at its first use and not on
 * loading.
 */
#include "inputs.hpp"
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace skarvel_bench {

    Inputs::Inputs(const std::string& file) {
        std::ifstream in(file);
        if (!in)
            throw std::runtime_error("cannot read the inputs " + file);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string name, word;
            if (!(words >> name))
                continue;
            // A name that occurs on several lines collects the values of them all. A name without
            // values leaves an empty list, which entry() reports as missing.
            std::vector<std::string>& values = entries_[name];
            while (words >> word)
                values.push_back(word);
        }
    }

    const std::vector<std::string>& Inputs::entry(const std::string& name) const {
        const auto found = entries_.find(name);
        if (found == entries_.end() || found->second.empty())
            throw std::runtime_error("the inputs give no " + name);
        return found->second;
    }

    std::vector<double> Inputs::numbers(const std::string& name) const {
        std::vector<double> values;
        for (const std::string& word : entry(name))
            values.push_back(std::stod(word));
        return values;
    }

    double Inputs::number(const std::string& name) const {
        // A list where one number is expected is refused instead of being cut to its first value.
        const std::vector<double> values = numbers(name);
        if (values.size() != 1)
            throw std::runtime_error(name + " must be a single number");
        return values.front();
    }

    std::string Inputs::word(const std::string& name) const {
        return entry(name).front();
    }
}
