// The parameter lists of a program pass: each code once, in the order the
// program text first names it.
#include "drvOpenGL/glMaterialData.h"
int MTLPASS::AddFPparam(FPPARAM code) {
    for (int i = 0; i < fpCount; ++i)
        if (fpParams[i] == code)
            return i;
    fpParams[fpCount] = code;
    return fpCount++;
}
int MTLPASS::AddVPparam(VPPARAM code) {
    for (int i = 0; i < vpCount; ++i)
        if (vpParams[i] == code)
            return 80 + i;
    vpParams[vpCount] = code;
    return 80 + vpCount++;
}
