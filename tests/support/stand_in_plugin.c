/* A stand-in plug-in: only the entry, answering the interface version it was
 * built with (STAND_IN_VERSION) and registering nothing. Loading it leaves a
 * mark: the file $Q5_STAND_IN_MARK is created, so a test sees whether a host
 * ran any of its code. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

#include "plugin/q5_constants.h"

__attribute__((constructor)) static void LeaveMark(void) {
    const char* mark = getenv("Q5_STAND_IN_MARK");
    FILE* file = mark != NULL && mark[0] != 0 ? fopen(mark, "w") : NULL;
    if (file != NULL)
        fclose(file);
}

__attribute__((visibility("default"))) intptr_t Q5DLLFunc(uint32_t command, wchar_t* buffer,
                                                          void* param) {
    (void)buffer;
    (void)param;
    if (command == Q5_ENTRY_INTERFACE_VERSION)
        return STAND_IN_VERSION;
    return command == Q5_ENTRY_REGISTER ? Q5_ENTRY_REGISTERED : 0;
}
