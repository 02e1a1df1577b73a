// The entry point of a console program: the runtime DLL's arguments and
// environment, the static constructors, then exit(main(...)).
#include "Startup.h"

#include <corecrt_startup.h>
#include <stdlib.h>

int main(int argc, char** argv, char** envp);

extern "C" UIDATA_RUNTIME_UNCHECKED_STACK int __cdecl mainCRTStartup() {
    uidata_runtime::InitializeSecurityCookie();
    _set_app_type(_crt_console_app);
    _configure_narrow_argv(_crt_argv_unexpanded_arguments);
    _initialize_narrow_environment();
    uidata_runtime::InitializeModule(false);
    exit(main(*__p___argc(), *__p___argv(), _get_initial_narrow_environment()));
}
