// The module functions' own argument checks as a .Call routine: R asks them
// before its named functions of the same names check their arguments, so
// that a call the module refuses gets the module's error.

#ifndef skarvel_module_argument_check_routine_hpp
#define skarvel_module_argument_check_routine_hpp

extern "C" {
    //! The checks of the module's pricing function `name` on `arguments`, a
    //! list by formal name, without pricing (ModuleEntry::checkArguments);
    //! NULL if they pass, the function's error if not.
    SEXP Skarvel_checkModuleArguments(SEXP name, SEXP arguments);
}

#endif
