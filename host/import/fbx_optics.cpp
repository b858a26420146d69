/*
 * Works out the tangents of half the view's width and height for the perspective cameras in an FBX
 * file, by model name. ReadFbxOptics parses the file into a node tree, computes optics for each
 * camera attribute and notes each model's name, both by object id. The connections then pair
 * attributes with models. CameraProperties supplies the numbers, falling back from the camera to
 * the file's template and then to a default.
 */
#include "host/import/fbx_optics.h"

#include <cmath>
#include <cstdint>
#include <glib.h>

#include "host/import/fbx_nodes.h"

namespace host {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMillimetresPerInch = 25.4;

// An object's name without its class: "Model::eye" in ASCII files,
// "eye\0\1Model" in binary ones.
std::string ObjectName(const std::string& name) {
    // The length is given because a string made from the literal alone would stop at its leading
    // zero.
    const std::size_t binary = name.find(std::string("\0\1", 2));
    if (binary != std::string::npos)
        return name.substr(0, binary);
    // "Model::eye" has the colons at 5, so the name starts at 7: "eye".
    const std::size_t ascii = name.find("::");
    return ascii != std::string::npos ? name.substr(ascii + 2) : name;
}

// A camera's numbers: its own properties, else the file's template for
// cameras, else FBX's defaults.
class CameraProperties {
public:
    // Either table may be null, and both must outlive this object, which only points to them.
    CameraProperties(const FbxNode* own, const FbxNode* fileTemplate)
        : own_(own), template_(fileTemplate) {}

    // A "P" node holds the property's name as value 0 and its first number as value 4. An entry
    // too short or with a string there is passed over, and the search goes on to the template.
    double Number(const char* name, double fallback) const {
        for (const FbxNode* table : {own_, template_}) {
            if (table == nullptr)
                continue;
            for (const FbxNode& p : table->children)
                if (p.name == "P" && p.values.size() > 4 && p.values[0].text == name &&
                    !p.values[4].isString)
                    return p.values[4].number;
        }
        return fallback;
    }

private:
    const FbxNode* own_;
    const FbxNode* template_;
};

// Dividing by 360 halves the angle and turns it into radians at once: 90 degrees gives tan(pi / 4)
// = 1.
double TanHalfDegrees(double degrees) { return std::tan(degrees * kPi / 360); }

// FBX's rules for the field of view, its defaults those of the SDK's
// camera template.
FbxOptics OpticsOf(const CameraProperties& p) {
    const double width = p.Number("AspectWidth", 320), height = p.Number("AspectHeight", 200);
    double aspect = width / height;
    switch (int(p.Number("AspectRatioMode", 0))) {
    // AspectHeight is then height over width: 0.5 gives an aspect of 2.
    case 3: // fixed width: the height is a ratio of it
        aspect = 1 / height;
        break;
    case 4: // fixed height
        aspect = width;
        break;
    default:
        break;
    }
    FbxOptics o;
    // Mode 0 has an angle for each direction. Modes 1 and 2 have one, for the width or the height,
    // and get the other from the aspect: 90 degrees at aspect 2 gives tangents 1 and 0.5 in mode
    // 1, but 2 and 1 in mode 2. Any other mode goes by film and focal length.
    switch (int(p.Number("ApertureMode", 2))) {
    case 0:
        o.tanHalfWidth = TanHalfDegrees(p.Number("FieldOfViewX", 40));
        o.tanHalfHeight = TanHalfDegrees(p.Number("FieldOfViewY", 40));
        break;
    case 1:
        o.tanHalfWidth = TanHalfDegrees(p.Number("FieldOfView", 25.115));
        o.tanHalfHeight = o.tanHalfWidth / aspect;
        break;
    case 2:
        o.tanHalfHeight = TanHalfDegrees(p.Number("FieldOfView", 25.115));
        o.tanHalfWidth = o.tanHalfHeight * aspect;
        break;
    default: {
        // The film in inches, the focal length in millimetres.
        double filmWidth = p.Number("FilmWidth", 0.816);
        double filmHeight = p.Number("FilmHeight", 0.612) * p.Number("FilmSqueezeRatio", 1);
        int fit = int(p.Number("GateFit", 0));
        const double filmAspect = filmWidth / filmHeight;
        // Fill keeps the view inside the film, overscan keeps the film inside the view. At aspect
        // 1.6 on film of 0.816 by 0.612 (1.333), fill becomes 2 and cuts the height to 0.51, while
        // overscan becomes 1 and widens the film to 0.979.
        if (fit == 3) // fill
            fit = aspect > filmAspect ? 2 : 1;
        else if (fit == 4) // overscan
            fit = aspect < filmAspect ? 2 : 1;
        if (fit == 1) // vertical: the film's height kept
            filmWidth = filmHeight * aspect;
        else if (fit == 2) // horizontal
            filmHeight = filmWidth / aspect;
        // Converted to inches to match the film: 34.893 mm is about 1.374 in, so a film width of
        // 0.816 gives a half-width tangent of about 0.297.
        const double focal = p.Number("FocalLength", 34.893) / kMillimetresPerInch;
        o.tanHalfWidth = filmWidth / 2 / focal;
        o.tanHalfHeight = filmHeight / 2 / focal;
        break;
    }
    }
    return o;
}

// Catches the results of zero or missing sizes in the divisions above: infinities fail isfinite,
// and a NaN already fails the comparison with zero.
bool Usable(const FbxOptics& o) {
    return o.tanHalfWidth > 0 && o.tanHalfHeight > 0 && std::isfinite(o.tanHalfWidth) &&
           std::isfinite(o.tanHalfHeight);
}

// Follows Definitions, ObjectType "NodeAttribute", PropertyTemplate "FbxCamera" to its
// Properties70. The result points into `root`, and null just means that the defaults apply.
const FbxNode* CameraTemplate(const FbxNode& root) {
    const FbxNode* definitions = root.Child("Definitions");
    if (definitions == nullptr)
        return nullptr;
    for (const FbxNode& type : definitions->children) {
        if (type.name != "ObjectType" || type.values.empty() ||
            type.values[0].text != "NodeAttribute")
            continue;
        for (const FbxNode& t : type.children)
            if (t.name == "PropertyTemplate" && !t.values.empty() &&
                t.values[0].text == "FbxCamera")
                return t.Child("Properties70");
    }
    return nullptr;
}

} // namespace

std::map<std::string, FbxOptics> ReadFbxOptics(const std::string& path) {
    std::map<std::string, FbxOptics> byName;
    GMappedFile* file = g_mapped_file_new(path.c_str(), FALSE, nullptr);
    if (file == nullptr)
        return byName;
    FbxNode root;
    const char* bytes = g_mapped_file_get_contents(file);
    const bool parsed = ParseFbx(
        std::string_view(bytes != nullptr ? bytes : "", g_mapped_file_get_length(file)), &root);
    // The mapping can go before the tree is used, since the nodes hold their own copies of names
    // and values.
    g_mapped_file_unref(file);
    const FbxNode* objects = root.Child("Objects");
    const FbxNode* connections = root.Child("Connections");
    if (!parsed || objects == nullptr || connections == nullptr)
        return byName;
    const FbxNode* fileTemplate = CameraTemplate(root);
    std::map<int64_t, FbxOptics> byAttribute;
    std::map<int64_t, std::string> modelNames;
    for (const FbxNode& object : objects->children) {
        // An object's values are its id, its name and its class; one without all three cannot be
        // matched below.
        if (object.values.size() < 3 || !object.values[1].isString)
            continue;
        const int64_t id = object.values[0].integer;
        const CameraProperties properties(object.Child("Properties70"), fileTemplate);
        if (object.name == "NodeAttribute" && object.values[2].text == "Camera") {
            const FbxOptics o = OpticsOf(properties);
            // Other projection types and unusable optics are left out here, so their models do not
            // appear in the result.
            if (properties.Number("CameraProjectionType", 0) == 0 && Usable(o))
                byAttribute[id] = o;
        } else if (object.name == "Model") {
            modelNames[id] = ObjectName(object.values[1].text);
        }
    }
    // The attribute hangs from its model: C: "OO", attribute, model.
    for (const FbxNode& c : connections->children) {
        if (c.name != "C" || c.values.size() < 3 || c.values[0].text != "OO")
            continue;
        // Ids that belong to anything but a kept camera and a model find nothing, which filters
        // out the file's other connections. One attribute connected to two models serves both; of
        // two models with the same name, the later connection wins.
        auto optics = byAttribute.find(c.values[1].integer);
        auto model = modelNames.find(c.values[2].integer);
        if (optics != byAttribute.end() && model != modelNames.end())
            byName[model->second] = optics->second;
    }
    return byName;
}

} // namespace host
