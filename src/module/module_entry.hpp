// A function of the module HestonSLVModule with the formal argument names R
// sees, written beside the function's definition; the module adds the
// entries of one list (module.cpp). An entry also makes the function's own
// argument checks without pricing, for R to ask before its named functions
// check their arguments (module/argument_check_routine.cpp).

#ifndef skarvel_module_module_entry_hpp
#define skarvel_module_module_entry_hpp

#include "interop/data_list.hpp"
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace skarvel {

    //! Formal arguments without defaults, in the function's order. Rcpp's
    //! runtime does not count a module function's arguments: with formals, R
    //! itself refuses a call that leaves one out or adds one, before the
    //! function reads an argument it was not given. Positional calls work,
    //! and calls by name match.
    Rcpp::List formalsWithoutDefaults(const std::vector<const char*>& names);

    namespace detail {
        template <class Argument>
        void convertIfGiven(SEXP x) {
            if (!Rf_isNull(x))
                (void)Rcpp::as<typename std::decay<Argument>::type>(x);
        }

        // Each argument of `arguments` (by name) converted to its type, in
        // the function's order, as a call of the function converts them.
        template <class... Arguments, std::size_t... I>
        void convertGiven(SEXP arguments, const std::vector<const char*>& names,
                          std::index_sequence<I...>) {
            const int inOrder[] = {
                0, (convertIfGiven<Arguments>(listElement(arguments, names[I])), 0)...};
            (void)inOrder;
        }
    }

    class ModuleEntry {
      public:
        //! The checks of a function's terms (its words, its process, its
        //! times) that come before it prices, on its converted arguments by
        //! name.
        using TermsCheck = void (*)(SEXP arguments);

        //! One formal name per argument of `function`, checked when compiled.
        template <class Result, class... Arguments, std::size_t N>
        ModuleEntry(const char* name, Result (*function)(Arguments...),
                    const char* const (&formalNames)[N], TermsCheck checkTerms = nullptr)
        : name_(name), formalNames_(formalNames, formalNames + N),
          addToModule_([function](const char* name, const std::vector<const char*>& names) {
              const char* const noDocstring = "";
              Rcpp::function(name, function, formalsWithoutDefaults(names), noDocstring);
          }),
          convertGiven_([](SEXP arguments, const std::vector<const char*>& names) {
              detail::convertGiven<Arguments...>(arguments, names,
                                                 std::index_sequence_for<Arguments...>());
          }),
          checkTerms_(checkTerms) {
            static_assert(N == sizeof...(Arguments), "one formal name per argument");
        }

        const char* name() const { return name_; }

        //! Adds the function to the module being built (inside RCPP_MODULE).
        void addToModule() const { addToModule_(name_, formalNames_); }

        //! The function's own checks of `arguments`, a list by formal name,
        //! without pricing: the conversion of each argument given (an absent
        //! or NULL element is not), in the function's order, then the checks
        //! of its terms; each raises the error a call of the function raises.
        void checkArguments(SEXP arguments) const {
            convertGiven_(arguments, formalNames_);
            if (checkTerms_ != nullptr)
                checkTerms_(arguments);
        }

      private:
        const char* name_;
        std::vector<const char*> formalNames_;
        std::function<void(const char*, const std::vector<const char*>&)> addToModule_;
        std::function<void(SEXP, const std::vector<const char*>&)> convertGiven_;
        TermsCheck checkTerms_;
    };
}

#endif
