// Source-unit names carried by the driver's GL error messages.
#pragma once

namespace q5gl {
constexpr const char kFileGl[] = "drvOpenGL/gl";
constexpr const char kFileTxt[] = "drvOpenGL/glTxt";
constexpr const char kFilePrograms[] = "drvOpenGL/glPrograms";
constexpr const char kFileProgramsBump[] = "drvOpenGL/glProgramsBump";
constexpr const char kFileRenderSolid[] = "drvOpenGL/glRenderSolid";
} // namespace q5gl
