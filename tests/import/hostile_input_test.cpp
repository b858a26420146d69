// Files made to break the importer or the picture decoder: a crash, abort,
// deep nesting, endless loop or exhausted memory inside a library ends with
// one line naming the file and the reason, exit status 2, and a picture
// claiming huge dimensions costs at most a texture's worth.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/app/run_q5view.h"

namespace {

using q5test::RunQ5ViewWithin;

// Far beyond the small import limit the cases run under.
constexpr int kSeconds = 90;

// The counts are what the header claims and are not checked against any data, so a caller can
// declare ten million vertices and append three.
std::string PlyHeader(const char* format, long vertices, long faces) {
    return std::string("ply\nformat ") + format + " 1.0\nelement vertex " +
           std::to_string(vertices) + "\nproperty float x\nproperty float y\nproperty float z\n" +
           "element face " + std::to_string(faces) +
           "\nproperty list uchar int vertex_indices\nend_header\n";
}

// A grid of quads with normals, as a scanner writes it.
std::string AsciiPlyGrid() {
    // 20 x 20 vertices and 19 x 19 quads, 400 and 361 in the header, so the uncut file is
    // consistent and cutting it is the sole damage.
    const int n = 20;
    std::string text = "ply\nformat ascii 1.0\nelement vertex " + std::to_string(n * n) +
                       "\nproperty float x\nproperty float y\nproperty float z\n"
                       "property float nx\nproperty float ny\nproperty float nz\n"
                       "element face " +
                       std::to_string((n - 1) * (n - 1)) +
                       "\nproperty list uchar int vertex_indices\nend_header\n";
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            text += std::to_string(i) + " " + std::to_string(j) + " 0 0 0 1\n";
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            // The quad's corner with the lowest indices; the others follow counter-clockwise seen
            // from +z, so the first face is "4 0 1 21 20" and agrees with the normals.
            const int a = j * n + i;
            text += "4 " + std::to_string(a) + " " + std::to_string(a + 1) + " " +
                    std::to_string(a + n + 1) + " " + std::to_string(a + n) + "\n";
        }
    return text;
}

// The grid cut k sixths and 40 bytes in: in the header, the vertices, the
// faces.
std::string CutAsciiPly(int k) {
    const std::string text = AsciiPlyGrid();
    // With k = 0 just 40 bytes remain, inside the header. k has to stay below 6: from there on
    // substr would return the whole text, uncut.
    return text.substr(0, text.size() * std::size_t(k) / 6 + 40);
}

// The document is well formed at any depth, so the nesting itself is what the importer has to cope
// with. The nodes hold no geometry.
std::string NestedCollada(int depth) {
    std::string text = "<?xml version=\"1.0\"?><COLLADA "
                       "xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">"
                       "<library_visual_scenes><visual_scene id=\"s\">";
    for (int i = 0; i < depth; ++i)
        text += "<node>";
    for (int i = 0; i < depth; ++i)
        text += "</node>";
    return text + "</visual_scene></library_visual_scenes><scene><instance_visual_scene "
                  "url=\"#s\"/></scene></COLLADA>";
}

// The tail of a glTF document, from "meshes" to the closing brace; the caller supplies the opening
// and the nodes. Three corners of three 4-byte floats make the 36 bytes declared, and the data URI
// keeps the model in one file.
const char kTriangleBuffer[] =
    R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)"
    R"("buffers":[{"byteLength":36,"uri":"data:application/octet-stream;base64,)"
    R"(AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA"}],)"
    R"("bufferViews":[{"buffer":0,"byteLength":36}],)"
    R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3",)"
    R"("min":[0,0,0],"max":[1,1,0]}]})";

// Nodes each naming the next `fanOut` times; the last places the triangle.
std::string GltfChain(int depth, int fanOut) {
    // Node i names node i + 1 as its child fanOut times, and node `depth` holds the mesh. The mesh
    // is thus reached fanOut to the power of depth times: depth 20 with fan-out 2 gives 1,048,576
    // placements from 21 nodes, while fan-out 1 gives pure depth.
    std::string nodes;
    for (int i = 0; i < depth; ++i) {
        nodes += "{\"children\":[";
        for (int k = 0; k < fanOut; ++k)
            nodes += (k ? "," : "") + std::to_string(i + 1);
        nodes += "]},";
    }
    return R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[0]}],"nodes":[)" + nodes +
           R"({"mesh":0}],)" + kTriangleBuffer;
}

// Writes the words lowest byte first, as BMP headers need: 54 becomes 36 00 00 00 in hexadecimal.
std::string Bytes(std::initializer_list<uint32_t> words) {
    std::string out;
    for (uint32_t w : words)
        for (int b = 0; b < 4; ++b)
            out += char((w >> (8 * b)) & 0xFF);
    return out;
}

// A 24-bit BMP header claiming `width` x 1 pixels, with a few bytes of data.
std::string WideBmp(uint32_t width) {
    // The signature and six words take 26 bytes, and the line below adds 28, which makes the 54
    // that the header gives as the start of the pixels. Height is 1, so the width alone makes the
    // picture huge.
    std::string header = "BM" + Bytes({0, 0, 54, 40, width, 1});
    // The explicit length keeps the zero bytes, at which a plain literal would end.
    header += std::string("\x01\x00\x18\x00", 4) + Bytes({0, 0, 0, 0, 0, 0});
    // Seven bytes stand where 50 million pixels of three bytes would need 150 million.
    return header + std::string(7, '\0');
}

// The CRC-32 that PNG uses, worked bit by bit. The subtraction from 0 turns the lowest bit into a
// mask of all ones or all zeros, so the polynomial is applied exactly when that bit is set.
uint32_t Crc(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its numbers highest byte first, the opposite of Bytes above.
std::string BigEndian(uint32_t w) { return {char(w >> 24), char(w >> 16), char(w >> 8), char(w)}; }

std::string PngChunk(const std::string& type, const std::string& data) {
    // The length counts the data alone, but the checksum covers the type as well.
    return BigEndian(uint32_t(data.size())) + type + data + BigEndian(Crc(type + data));
}

// A PNG header claiming side x side RGBA pixels and the start of their data.
std::string HugePng(uint32_t side) {
    // Two 4-byte sides and five more bytes make the 13 that IHDR must have.
    const std::string ihdr = BigEndian(side) + BigEndian(side) + std::string("\x08\x06\0\0\0", 5);
    // The chunks carry correct checksums, so a decoder cannot turn the file down for those before
    // it gets to the dimensions. At side 16384 the RGBA pixels would take 1 GiB, against a file of
    // well under 200 bytes.
    return "\x89PNG\r\n\x1a\n" + PngChunk("IHDR", ihdr) +
           PngChunk("IDAT", std::string("\x78\x9c", 2) + std::string(64, '\0')) +
           PngChunk("IEND", "");
}

struct Hostile {
    const char* what;
    std::string name;
    std::string bytes;
    // Must contain {}: if it is not found, the replacement in the test throws.
    std::string options;              // {} stands for the file's path
    std::vector<std::string> reasons; // any of them; empty: the frame is written
    // Accepts exit status 0 beside the listed reasons, for input whose outcome depends on the
    // library and the stack it gets.
    bool mayRead = false;             // the importer may also cope
};

TEST(HostileInput, LibraryFailuresBecomeOneLineAndExitTwo) {
    // Where several reasons are listed, which limit is met first depends on the speed and memory
    // use of the machine. The looping PLY is cut after 44 bytes, 36 for its first two lines and 8
    // for "element ", so the header breaks off in the middle of a declaration.
    const Hostile cases[] = {
        {"an ASCII PLY cut in its vertices, on which the triangulation aborts",
         "cut.ply",
         CutAsciiPly(1),
         "{}",
         {"the importer aborted on it (an internal check failed"}},
        {"a truncated binary PLY the importer loops on",
         "loop.ply",
         std::string("ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\n")
             .substr(0, 44),
         "{} --max-import-seconds 2",
         {"the import took longer than its 2 s limit (--max-import-seconds raises it)"}},
        {"a 195-byte PLY declaring ten million vertices",
         "many.ply",
         PlyHeader("ascii", 10000000, 1) + "0 0 0\n1 0 0\n1 1 0\n",
         "{} --max-import-seconds 2 --max-import-mb 512",
         {"the import took longer than its 2 s limit",
          "the import needs more memory than its 512 MB budget", "corrupt or truncated model"}},
        {"a glTF placing its triangle 2^20 times",
         "placed.gltf",
         GltfChain(20, 2),
         "{} --max-import-seconds 20 --max-import-mb 1024",
         {"more than 100000 placed meshes (--max-instances raises the budget)",
          "the import needs more memory than its 1024 MB budget (--max-import-mb raises it)",
          "the import took longer than its 20 s limit"}},
        {"a 10,000-level COLLADA scene",
         "deep.dae",
         NestedCollada(10000),
         "{} --max-import-seconds 20",
         {"incomplete model", "the importer crashed on it"}},
        {"a 100,000-level glTF scene",
         "deep.gltf",
         GltfChain(100000, 1),
         "{} --max-import-seconds 20",
         {"the importer crashed on it", "the import took longer than"},
         true},
        {"a face budget below the model's faces",
         "two.ply",
         PlyHeader("ascii", 4, 2) + "0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n3 0 2 3\n",
         "{} --max-triangles 1",
         {"more than 1 faces (--max-triangles raises the budget)"}},
        {"a broken glTF",
         "broken.gltf",
         R"({"asset":{"version":"2.0"},"nodes":[{"mesh":0})",
         "{}",
         {"corrupt model (GLTF: JSON parse error"}},
        {"a PNG claiming 16384 x 16384 pixels",
         "huge.png",
         HugePng(16384),
         "--empty --background {}",
         {"picture too large to use (16384 x 16384 pixels)"}},
        {"a BMP 50 million pixels wide",
         "wide.bmp",
         WideBmp(50000000),
         "--empty --background {}",
         {}},
    };
    q5test::TempDir dir;
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.Write(c.name, c.bytes);
        std::string arguments = c.options;
        arguments.replace(arguments.find("{}"), 2, path);
        const std::string out = dir.Path("frame.png");
        std::string output;
        const int status =
            RunQ5ViewWithin(kSeconds, arguments + " --size 32x32 --out " + out, &output);
        // An empty list means success is required: the wide BMP must end in status 0.
        if (c.reasons.empty() || (c.mayRead && status == 0)) {
            EXPECT_EQ(status, 0) << output;
            continue;
        }
        EXPECT_EQ(status, 2) << output;
        bool named = false;
        // The reason has to follow the path directly, but may be just the start of the message, so
        // details worded by a library can vary.
        for (const std::string& reason : c.reasons)
            named = named || output.find("q5view: " + path + ": " + reason) != std::string::npos;
        EXPECT_TRUE(named) << output;
    }
}

// Where a cut falls decides whether the importer can use the rest, so both outcomes pass. A crash
// or a hang that reached the program itself would show as some other status.
TEST(HostileInput, TruncatedCopiesOfAnAsciiPlyAreRefusedOrRead) {
    q5test::TempDir dir;
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const std::string path = dir.Write("cut.ply", CutAsciiPly(k));
        std::string output;
        // The 2 s import limit lets a cut on which the importer loops end long before the outer
        // limit of kSeconds.
        const int status = RunQ5ViewWithin(
            kSeconds, path + " --max-import-seconds 2 --size 32x32 --out " + dir.Path("f.png"),
            &output);
        if (status == 0)
            continue; // the importer made do with what is there
        EXPECT_EQ(status, 2) << output;
        // No particular reason is asked for, but the message must still name the file.
        EXPECT_NE(output.find("q5view: " + path + ": "), std::string::npos) << output;
    }
}

} // namespace
