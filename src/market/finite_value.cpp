/*
 * Passes finite numbers through and refuses the rest with an input error that names the function's
 * role, the kind of value and the point of the query.
 */
#include "market/finite_value.hpp"
#include "market/input_error.hpp"
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>

namespace skarvel {

    namespace {

        // R's NA is the NaN whose lower word is 1954; R functions return it
        // for missing values, and the message tells it from a computed NaN.
        bool isRMissingValue(QuantLib::Real x) {
            std::uint64_t bits;
            // Copying the bytes reads the bit pattern without breaking the aliasing rules that a
            // pointer cast would.
            std::memcpy(&bits, &x, sizeof bits);
            // Both tests are needed, since an ordinary finite number can also have 1954 as its
            // lower word.
            return std::isnan(x) && (bits & 0xffffffffu) == 1954;
        }

        std::string nonFiniteText(QuantLib::Real value) {
            // NA has to be tested first: it is a NaN too and would otherwise be reported as "NaN".
            if (isRMissingValue(value))
                return "NA";
            if (std::isnan(value))
                return "NaN";
            return value > 0 ? "Inf" : "-Inf";
        }

        [[noreturn]] void refuseNonFinite(QuantLib::Real value, const std::string& role,
                                          const std::string& point) {
            refuseInput("the " + role + " function returned " + nonFiniteText(value) +
                        " at " + point);
        }
    }

    QuantLib::Real requireFinite(QuantLib::Real value, const std::string& role,
                                 QuantLib::Time t) {
        // The text of the point is built only on refusal, so a finite value costs a single test.
        if (!std::isfinite(value)) {
            std::ostringstream point;
            point << "t = " << t;
            refuseNonFinite(value, role, point.str());
        }
        return value;
    }

    QuantLib::Real requireFinite(QuantLib::Real value, const std::string& role,
                                 QuantLib::Time t, QuantLib::Real s) {
        if (!std::isfinite(value)) {
            std::ostringstream point;
            point << "t = " << t << ", s = " << s;
            refuseNonFinite(value, role, point.str());
        }
        return value;
    }
}
