// A function of the module HestonSLVModule with the formal argument names R
// sees, written beside the function's definition; the module adds the
// entries of one list (module.cpp).

#ifndef skarvel_module_module_entry_hpp
#define skarvel_module_module_entry_hpp

#include <cstddef>
#include <functional>
#include <vector>

namespace skarvel {

    //! Formal arguments without defaults, in the function's order. Rcpp's
    //! runtime does not count a module function's arguments: with formals, R
    //! itself refuses a call that leaves one out or adds one, before the
    //! function reads an argument it was not given. Positional calls work,
    //! and calls by name match.
    Rcpp::List formalsWithoutDefaults(const std::vector<const char*>& names);

    class ModuleEntry {
      public:
        //! One formal name per argument of `function`, checked when compiled.
        template <class Result, class... Arguments, std::size_t N>
        ModuleEntry(const char* name, Result (*function)(Arguments...),
                    const char* const (&formalNames)[N])
        : addToModule_([name, function, names = std::vector<const char*>(
                                            formalNames, formalNames + N)] {
              const char* const noDocstring = "";
              Rcpp::function(name, function, formalsWithoutDefaults(names), noDocstring);
          }) {
            static_assert(N == sizeof...(Arguments), "one formal name per argument");
        }

        //! Adds the function to the module being built (inside RCPP_MODULE).
        void addToModule() const { addToModule_(); }

      private:
        std::function<void()> addToModule_;
    };
}

#endif
