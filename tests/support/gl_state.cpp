/*
 * Reads GL state into a map from name to text and compares two such maps. Take walks the tables of
 * enables and integers, then each texture unit, then the client arrays, turning every answer into
 * a string so that values of different types compare alike. State that GL keeps per unit can only
 * be read by switching units, so the selectors are saved before the loops and restored after them.
 * A current GL context is needed while a snapshot is taken, but not for comparing.
 */
#include "tests/support/gl_state.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

#include <sstream>
#include <vector>

namespace q5test {
namespace {

template <typename T> std::string Join(const T* values, int count) {
    std::ostringstream out;
    for (int i = 0; i < count; ++i)
        out << (i ? " " : "") << values[i];
    return out.str();
}

// The array holds 16 values, the size of a matrix, so count must not exceed 16. It starts at zero
// because a query that GL rejects writes nothing, and the text is then zeros rather than leftover
// memory.
std::string Ints(GLenum name, int count) {
    GLint v[16] = {};
    glGetIntegerv(name, v);
    return Join(v, count);
}

std::string Floats(GLenum name, int count) {
    GLfloat v[16] = {};
    glGetFloatv(name, v);
    return Join(v, count);
}

std::string Enabled(GLenum cap) { return glIsEnabled(cap) ? "on" : "off"; }

struct Named {
    const char* name;
    GLenum value;
};

const Named kEnables[] = {
    {"GL_LIGHTING", GL_LIGHTING},
    {"GL_BLEND", GL_BLEND},
    {"GL_ALPHA_TEST", GL_ALPHA_TEST},
    {"GL_DEPTH_TEST", GL_DEPTH_TEST},
    {"GL_CULL_FACE", GL_CULL_FACE},
    {"GL_NORMALIZE", GL_NORMALIZE},
    {"GL_COLOR_MATERIAL", GL_COLOR_MATERIAL},
    {"GL_POLYGON_OFFSET_FILL", GL_POLYGON_OFFSET_FILL},
    {"GL_VERTEX_PROGRAM_ARB", GL_VERTEX_PROGRAM_ARB},
    {"GL_FRAGMENT_PROGRAM_ARB", GL_FRAGMENT_PROGRAM_ARB},
    {"GL_CLIP_PLANE0", GL_CLIP_PLANE0},
};

// These enables belong to the active texture unit, so they are read once per unit inside Take's
// loop instead of with kEnables.
const Named kUnitEnables[] = {
    {"GL_TEXTURE_2D", GL_TEXTURE_2D},       {"GL_TEXTURE_CUBE_MAP", GL_TEXTURE_CUBE_MAP},
    {"GL_TEXTURE_GEN_S", GL_TEXTURE_GEN_S}, {"GL_TEXTURE_GEN_T", GL_TEXTURE_GEN_T},
    {"GL_TEXTURE_GEN_R", GL_TEXTURE_GEN_R},
};

// Each of these queries yields a single value; state with several components, such as the colour
// mask, is read separately in Take.
const Named kIntegers[] = {
    {"GL_BLEND_SRC", GL_BLEND_SRC},
    {"GL_BLEND_DST", GL_BLEND_DST},
    {"GL_DEPTH_FUNC", GL_DEPTH_FUNC},
    {"GL_DEPTH_WRITEMASK", GL_DEPTH_WRITEMASK},
    {"GL_ALPHA_TEST_FUNC", GL_ALPHA_TEST_FUNC},
    {"GL_SHADE_MODEL", GL_SHADE_MODEL},
    {"GL_CULL_FACE_MODE", GL_CULL_FACE_MODE},
    {"GL_LIGHT_MODEL_TWO_SIDE", GL_LIGHT_MODEL_TWO_SIDE},
    {"GL_LIGHT_MODEL_LOCAL_VIEWER", GL_LIGHT_MODEL_LOCAL_VIEWER},
    {"GL_LIGHT_MODEL_COLOR_CONTROL", GL_LIGHT_MODEL_COLOR_CONTROL},
    {"GL_MATRIX_MODE", GL_MATRIX_MODE},
    {"GL_ACTIVE_TEXTURE", GL_ACTIVE_TEXTURE},
    {"GL_MODELVIEW_STACK_DEPTH", GL_MODELVIEW_STACK_DEPTH},
    {"GL_PROJECTION_STACK_DEPTH", GL_PROJECTION_STACK_DEPTH},
};

// A client array: enabled, the buffer it reads, size, stride, pointer.
struct ClientArray {
    const char* name;
    // The last four are the names to query, not the values. A size of 0 marks an array without a
    // size query: normals always have three components.
    GLenum array, buffer, size, stride, pointer;
};

const ClientArray kClientArrays[] = {
    {"GL_VERTEX_ARRAY", GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_BUFFER_BINDING, GL_VERTEX_ARRAY_SIZE,
     GL_VERTEX_ARRAY_STRIDE, GL_VERTEX_ARRAY_POINTER},
    {"GL_NORMAL_ARRAY", GL_NORMAL_ARRAY, GL_NORMAL_ARRAY_BUFFER_BINDING, 0, GL_NORMAL_ARRAY_STRIDE,
     GL_NORMAL_ARRAY_POINTER},
    {"GL_COLOR_ARRAY", GL_COLOR_ARRAY, GL_COLOR_ARRAY_BUFFER_BINDING, GL_COLOR_ARRAY_SIZE,
     GL_COLOR_ARRAY_STRIDE, GL_COLOR_ARRAY_POINTER},
};

void RecordClientArray(std::map<std::string, std::string>& v, const std::string& prefix,
                       const ClientArray& a) {
    // The array's own name keys its enable, and the details append a word, as in "unit 0
    // GL_TEXTURE_COORD_ARRAY stride". A test that allows a difference must give this full key.
    const std::string name = prefix + a.name;
    v[name] = Enabled(a.array);
    v[name + " buffer"] = Ints(a.buffer, 1);
    if (a.size != 0)
        v[name + " size"] = Ints(a.size, 1);
    v[name + " stride"] = Ints(a.stride, 1);
    // Pointers have their own GL query. While a buffer is bound to the array, this value is an
    // offset into that buffer, not an address.
    GLvoid* pointer = nullptr;
    glGetPointerv(a.pointer, &pointer);
    std::ostringstream out;
    out << pointer;
    v[name + " pointer"] = out.str();
}

// Client arrays of each texture unit and of the generic attributes the
// programs read, and the buffer bindings.
void RecordClientArrays(std::map<std::string, std::string>& v, GLint units) {
    for (const ClientArray& a : kClientArrays)
        RecordClientArray(v, "", a);
    // Recorded before the loop below changes the client unit, so the snapshot holds the caller's
    // selection.
    v["GL_CLIENT_ACTIVE_TEXTURE"] = Ints(GL_CLIENT_ACTIVE_TEXTURE, 1);
    v["GL_ARRAY_BUFFER_BINDING"] = Ints(GL_ARRAY_BUFFER_BINDING, 1);
    v["GL_ELEMENT_ARRAY_BUFFER_BINDING"] = Ints(GL_ELEMENT_ARRAY_BUFFER_BINDING, 1);
    // The client-side selector is separate from GL_ACTIVE_TEXTURE and has to be saved and restored
    // on its own.
    GLint client = GL_TEXTURE0;
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &client);
    const ClientArray coords = {"GL_TEXTURE_COORD_ARRAY",
                                GL_TEXTURE_COORD_ARRAY,
                                GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING,
                                GL_TEXTURE_COORD_ARRAY_SIZE,
                                GL_TEXTURE_COORD_ARRAY_STRIDE,
                                GL_TEXTURE_COORD_ARRAY_POINTER};
    // Texture coordinate queries answer for the client active unit, hence the switch before each
    // record.
    for (GLint u = 0; u < units; ++u) {
        glClientActiveTexture(GLenum(GL_TEXTURE0 + u));
        RecordClientArray(v, "unit " + std::to_string(u) + " ", coords);
    }
    glClientActiveTexture(GLenum(client));
    for (GLuint attribute : {6u, 7u}) {
        const std::string name = "attribute " + std::to_string(attribute);
        GLint enabled = 0, buffer = 0;
        glGetVertexAttribivARB(attribute, GL_VERTEX_ATTRIB_ARRAY_ENABLED_ARB, &enabled);
        glGetVertexAttribivARB(attribute, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING_ARB, &buffer);
        v[name + " enabled"] = std::to_string(enabled);
        v[name + " buffer"] = std::to_string(buffer);
    }
}

std::string ProgramBinding(GLenum target) {
    // Resolved at run time: the context may lack the extension.
    static auto getProgramiv = reinterpret_cast<PFNGLGETPROGRAMIVARBPROC>(
        glXGetProcAddress(reinterpret_cast<const GLubyte*>("glGetProgramivARB")));
    // The text is the same in every snapshot of such a context, so the missing extension never
    // shows up as a difference.
    if (getProgramiv == nullptr)
        return "n/a";
    // Stays 0, GL's name for no bound program, if the query writes nothing.
    GLint name = 0;
    getProgramiv(target, GL_PROGRAM_BINDING_ARB, &name);
    return std::to_string(name);
}

} // namespace

GlStateSnapshot GlStateSnapshot::Take() {
    GlStateSnapshot s;
    auto& v = s.values_;
    for (const Named& e : kEnables)
        v[e.name] = Enabled(e.value);
    // GL_ACTIVE_TEXTURE is among these and must be read before the unit loop below moves it.
    for (const Named& e : kIntegers)
        v[e.name] = Ints(e.value, 1);
    v["GL_ALPHA_TEST_REF"] = Floats(GL_ALPHA_TEST_REF, 1);
    v["GL_LIGHT_MODEL_AMBIENT"] = Floats(GL_LIGHT_MODEL_AMBIENT, 4);
    v["GL_POLYGON_MODE"] = Ints(GL_POLYGON_MODE, 2);
    v["GL_COLOR_WRITEMASK"] = Ints(GL_COLOR_WRITEMASK, 4);
    v["GL_MODELVIEW_MATRIX"] = Floats(GL_MODELVIEW_MATRIX, 16);
    v["GL_PROJECTION_MATRIX"] = Floats(GL_PROJECTION_MATRIX, 16);
    v["GL_VERTEX_PROGRAM_BINDING"] = ProgramBinding(GL_VERTEX_PROGRAM_ARB);
    v["GL_FRAGMENT_PROGRAM_BINDING"] = ProgramBinding(GL_FRAGMENT_PROGRAM_ARB);

    // Kept so that taking a snapshot leaves the caller's unit selected; otherwise the snapshot
    // would itself change the state under test.
    const GLint activeUnit = GetActive();
    GLint units = 1;
    // The initial 1 remains if the query fails, so at least unit 0 is recorded.
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    for (GLint u = 0; u < units; ++u) {
        glActiveTexture(GLenum(GL_TEXTURE0 + u));
        // The prefix keeps the units apart in the one map, for example "unit 1 GL_TEXTURE_2D".
        const std::string unit = "unit " + std::to_string(u) + " ";
        for (const Named& e : kUnitEnables)
            v[unit + e.name] = Enabled(e.value);
        v[unit + "GL_TEXTURE_BINDING_2D"] = Ints(GL_TEXTURE_BINDING_2D, 1);
        v[unit + "GL_TEXTURE_BINDING_CUBE_MAP"] = Ints(GL_TEXTURE_BINDING_CUBE_MAP, 1);
        v[unit + "GL_TEXTURE_STACK_DEPTH"] = Ints(GL_TEXTURE_STACK_DEPTH, 1);
        v[unit + "GL_TEXTURE_MATRIX"] = Floats(GL_TEXTURE_MATRIX, 16);
        GLint mode = 0;
        // The environment mode is not reachable through glGetIntegerv, so Ints cannot read it.
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
        v[unit + "GL_TEXTURE_ENV_MODE"] = std::to_string(mode);
    }
    glActiveTexture(GLenum(activeUnit));
    RecordClientArrays(v, units);
    return s;
}

GLint GlStateSnapshot::GetActive() {
    GLint unit = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    return unit;
}

std::string GlStateSnapshot::Get(const std::string& name) const {
    // Uses find rather than operator[], which would insert the name and is not available on a
    // const map.
    auto it = values_.find(name);
    return it != values_.end() ? it->second : std::string();
}

::testing::AssertionResult SameGlState(const GlStateSnapshot& before, const GlStateSnapshot& after,
                                       const std::set<std::string>& allowed) {
    std::ostringstream out;
    int differences = 0;
    for (const auto& [name, value] : before.Values()) {
        if (allowed.count(name) != 0)
            continue;
        // A name that the later snapshot lacks comes back as an empty string and so differs from
        // the recorded text.
        const std::string now = after.Get(name);
        if (now != value) {
            out << "\n  " << name << ": " << value << " -> " << now;
            ++differences;
        }
    }
    if (differences == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differences << " GL state values changed:" << out.str();
}

} // namespace q5test
