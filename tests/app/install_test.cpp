// q5view installed into a prefix of its own (cmake --install --prefix), read
// by the programs that consume what it installs: desktop-file-validate,
// update-desktop-database and GLib (key files, `gio mime`, content types) for
// the entries, a file manager's way of running the thumbnailer, GTK's icon
// theme, appstreamcli, bash with bash-completion's loader, and q5view itself
// run from a prefix that was moved, without a usable HOME.
#include <gtest/gtest.h>

#include <csignal>
#include <gio/gio.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "app/options.h"
#include "host/picture.h"
#include "tests/app/run_q5view.h"

namespace {

using q5test::Quoted;

// The names in a folder.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    if (GDir* dir = g_dir_open(folder.c_str(), 0, nullptr)) {
        while (const gchar* name = g_dir_read_name(dir))
            names.push_back(name);
        g_dir_close(dir);
    }
    return names;
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// One triangle facing +z.
const char kTriangle[] = "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\n"
                         "vertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid t\n";

class Installed : public ::testing::Test {
protected:
    void SetUp() override {
        prefix_ = dir_.Path("prefix");
        std::string output;
        ASSERT_EQ(q5test::RunCommand(Quoted(Q5_CMAKE_COMMAND) + " --install " +
                                         Quoted(Q5_BUILD_DIR) + " --prefix " + Quoted(prefix_) +
                                         " 2>&1",
                                     &output),
                  0)
            << output;
        g_mkdir_with_parents(dir_.Path("data-home").c_str(), 0700);
    }

    std::string InPrefix(const std::string& path) const { return prefix_ + "/" + path; }

    // The environment of a session that has only this prefix installed: its
    // programs first on the path, its data the only system data (an empty
    // user data folder), no plug-in named.
    std::string Session() const {
        return "env -u Q5_PLUGIN PATH=" + Quoted(prefix_ + "/bin") +
               ":\"$PATH\" XDG_DATA_HOME=" + Quoted(dir_.Path("data-home")) +
               " XDG_DATA_DIRS=" + Quoted(prefix_ + "/share") + " ";
    }

    // The status of a command run in that session; stdout and stderr in
    // `output`.
    int InSession(const std::string& command, std::string* output = nullptr) const {
        return q5test::RunCommand(Session() + command + " </dev/null 2>&1", output);
    }

    q5test::TempDir dir_;
    std::string prefix_;
};

struct KeyFileDeleter {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFilePtr = std::unique_ptr<GKeyFile, KeyFileDeleter>;

KeyFilePtr LoadKeyFile(const std::string& path) {
    KeyFilePtr file(g_key_file_new());
    GError* error = nullptr;
    if (!g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_NONE, &error)) {
        ADD_FAILURE() << path << ": " << error->message;
        g_error_free(error);
        return nullptr;
    }
    return file;
}

std::vector<std::string> StringList(GKeyFile* file, const char* group, const char* key) {
    std::vector<std::string> list;
    gchar** items = g_key_file_get_string_list(file, group, key, nullptr, nullptr);
    for (gchar** item = items; item != nullptr && *item != nullptr; ++item)
        list.push_back(*item);
    g_strfreev(items);
    return list;
}

// The files a user has of each format q5view reads, with the first bytes
// that content sniffing looks at.
struct ModelFile {
    const char* name;
    std::string bytes;
};
const ModelFile kModelFiles[] = {
    {"a.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"},
    {"a.stl", kTriangle},
    {"a.ply", "ply\nformat ascii 1.0\nelement vertex 0\nend_header\n"},
    {"a.gltf", "{\"asset\": {\"version\": \"2.0\"}}\n"},
    {"a.glb", std::string("glTF\x02\0\0\0", 8)},
    {"a.3ds", std::string("MM\x06\0\0\0", 6)},
    {"a.dae", "<?xml version=\"1.0\"?>\n<COLLADA "
              "xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\"/>\n"},
    {"a.fbx", std::string("Kaydara FBX Binary  \0", 21)},
    {"a.3mf", std::string("PK\x03\x04", 4)},
};

// Both entries pass desktop-file-validate; GLib reads their MIME types as a
// list, the type GLib gives each model format is in it, and after
// update-desktop-database and update-mime-database `gio mime` offers
// q5view for every type.
TEST_F(Installed, TheEntriesNameEveryModelTypeAsGLibAndTheValidatorReadThem) {
    const std::string desktop = InPrefix("share/applications/q5view.desktop");
    const std::string thumbnailer = InPrefix("share/thumbnailers/q5view.thumbnailer");
    std::string output;
    EXPECT_EQ(q5test::RunCommand("desktop-file-validate " + Quoted(desktop) + " 2>&1", &output), 0)
        << output;
    EXPECT_EQ(output, "");

    KeyFilePtr entry = LoadKeyFile(desktop);
    KeyFilePtr thumbnails = LoadKeyFile(thumbnailer);
    ASSERT_TRUE(entry && thumbnails);
    const std::vector<std::string> types = StringList(entry.get(), "Desktop Entry", "MimeType");
    EXPECT_EQ(StringList(thumbnails.get(), "Thumbnailer Entry", "MimeType"), types);

    ASSERT_EQ(q5test::RunCommand("update-desktop-database " +
                                     Quoted(InPrefix("share/applications")) + " 2>&1",
                                 &output),
              0);
    EXPECT_EQ(output, "") << "update-desktop-database rejected the entry";
    ASSERT_EQ(q5test::RunCommand("update-mime-database " + Quoted(InPrefix("share/mime")) + " 2>&1",
                                 &output),
              0)
        << output;

    // The shared MIME database and this prefix's package give the types.
    for (const ModelFile& model : kModelFiles) {
        const std::string path = dir_.Write(std::string("models/") + model.name, model.bytes);
        ASSERT_EQ(
            q5test::RunCommand("XDG_DATA_HOME=" + Quoted(dir_.Path("data-home")) +
                                   " XDG_DATA_DIRS=" + Quoted(InPrefix("share") + ":/usr/share") +
                                   " gio info -a standard::content-type " + Quoted(path) + " 2>&1",
                               &output),
            0)
            << output;
        const std::string key = "standard::content-type: ";
        const std::size_t at = output.find(key);
        ASSERT_NE(at, std::string::npos) << output;
        const std::string type = Words(output.substr(at + key.size())).at(0);
        EXPECT_NE(std::find(types.begin(), types.end(), type), types.end())
            << model.name << " is " << type;
    }
    for (const std::string& type : types) {
        EXPECT_EQ(InSession("gio mime " + Quoted(type), &output), 0) << output;
        EXPECT_NE(output.find("Registered applications:\n\tq5view.desktop"), std::string::npos)
            << type << ":\n"
            << output;
    }
}

// An X server that writes a line for every client that connects.
class WatchedServer {
public:
    explicit WatchedServer(const q5test::TempDir& dir)
        : log_(dir.Path("xvfb.log")), number_(dir.Path("xvfb.display")) {
        std::string pid;
        q5test::RunCommand("Xvfb -displayfd 3 -audit 2 -nolisten tcp -noreset 3>" +
                               Quoted(number_) + " 2>" + Quoted(log_) + " >/dev/null & echo $!",
                           &pid);
        pid_ = std::atoi(pid.c_str());
        for (int i = 0; i < 100 && Display() == ":"; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~WatchedServer() {
        if (pid_ > 0)
            kill(pid_, SIGTERM);
    }
    std::string Display() const {
        const std::vector<std::string> words = Words(q5test::ReadFile(number_));
        return ":" + (words.empty() ? std::string() : words[0]);
    }
    int Connections() const {
        std::istringstream log(q5test::ReadFile(log_));
        int count = 0;
        for (std::string line; std::getline(log, line);)
            count += line.find(" connected from ") != std::string::npos;
        return count;
    }

private:
    std::string log_, number_;
    int pid_ = -1;
};

// A display number that nothing serves.
std::string AbsentDisplay() {
    for (int n = 700;; ++n)
        if (access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) != 0 &&
            access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) != 0)
            return ":" + std::to_string(n);
}

// The thumbnailer's Exec line, as a file manager fills it in from the
// installed entry (%s the size, %i the input, %o the output), is run with a
// DISPLAY it must not use: one that does not exist, and a live server that
// counts its clients.
TEST_F(Installed, TheThumbnailerPaintsOnAServerOfItsOwnWhateverTheDisplay) {
    KeyFilePtr entry = LoadKeyFile(InPrefix("share/thumbnailers/q5view.thumbnailer"));
    ASSERT_TRUE(entry);
    gchar* exec = g_key_file_get_string(entry.get(), "Thumbnailer Entry", "Exec", nullptr);
    gchar* tryExec = g_key_file_get_string(entry.get(), "Thumbnailer Entry", "TryExec", nullptr);
    ASSERT_TRUE(exec != nullptr && tryExec != nullptr);
    std::string output;
    EXPECT_EQ(InSession("sh -c " + Quoted("command -v " + Quoted(tryExec)), &output), 0);
    EXPECT_EQ(output, InPrefix("bin/q5view\n"));
    gchar** argv = nullptr;
    ASSERT_TRUE(g_shell_parse_argv(exec, nullptr, &argv, nullptr)) << exec;
    g_free(exec);
    g_free(tryExec);
    const std::string model = dir_.Write("models/t.stl", kTriangle);

    WatchedServer watched(dir_);
    ASSERT_NE(watched.Display(), ":") << "Xvfb did not start";
    // The log counts connections: one client, seen.
    ASSERT_EQ(q5test::RunCommand("xdpyinfo -display " + watched.Display() + " >/dev/null"), 0);
    ASSERT_EQ(watched.Connections(), 1);

    for (const std::string& display : {AbsentDisplay(), watched.Display()}) {
        SCOPED_TRACE("DISPLAY=" + display);
        const std::string thumbnail = dir_.Path("thumb" + display.substr(1) + ".png");
        std::string command;
        for (gchar** a = argv; *a != nullptr; ++a) {
            const std::string arg = *a;
            command += Quoted(arg == "%s"   ? "48"
                              : arg == "%i" ? model
                              : arg == "%o" ? thumbnail
                                            : arg) +
                       " ";
        }
        EXPECT_EQ(InSession("DISPLAY=" + display + " timeout 60 " + command, &output), 0) << output;
        EXPECT_EQ(output, "");
        std::string error;
        host::Ref<host::Picture> picture = host::Picture::Load(thumbnail, &error);
        ASSERT_TRUE(picture) << error;
        EXPECT_EQ(picture->Width(), 48);
        EXPECT_EQ(picture->Height(), 48);
    }
    EXPECT_EQ(watched.Connections(), 1) << "the thumbnailer connected to the user's display";
    g_strfreev(argv);
}

// The metainfo passes appstreamcli; the entry's icon is found by GTK's icon
// theme in this prefix, as a picture of the size asked for.
TEST_F(Installed, TheMetainfoValidatesAndTheIconIsFoundInEverySize) {
    std::string output;
    EXPECT_EQ(q5test::RunCommand("appstreamcli validate --no-net --pedantic " +
                                     Quoted(InPrefix("share/metainfo/" Q5_APP_ID ".metainfo.xml")) +
                                     " 2>&1",
                                 &output),
              0)
        << output;

    KeyFilePtr entry = LoadKeyFile(InPrefix("share/applications/q5view.desktop"));
    ASSERT_TRUE(entry);
    gchar* icon = g_key_file_get_string(entry.get(), "Desktop Entry", "Icon", nullptr);
    ASSERT_NE(icon, nullptr);
    // The hicolor theme's index is the system's (hicolor-icon-theme).
    GtkIconTheme* theme = gtk_icon_theme_new();
    const std::string prefixIcons = InPrefix("share/icons");
    const gchar* path[] = {prefixIcons.c_str(), "/usr/share/icons"};
    gtk_icon_theme_set_search_path(theme, path, 2);
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        GtkIconInfo* info = gtk_icon_theme_lookup_icon(theme, icon, size, GTK_ICON_LOOKUP_NO_SVG);
        ASSERT_NE(info, nullptr);
        const std::string file = gtk_icon_info_get_filename(info);
        EXPECT_EQ(file.rfind(prefixIcons, 0), 0u) << file;
        // What gtk_icon_info_load_icon would read, without its scaling
        // (and without GTK 2's leak of a name there).
        GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(file.c_str(), nullptr);
        ASSERT_NE(pixbuf, nullptr);
        EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), size);
        EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), size);
        g_object_unref(pixbuf);
        gtk_icon_info_free(info);
    }
    g_object_unref(theme);
    g_free(icon);
}

// What bash offers after the words given, with the completion loaded as
// bash-completion loads it: from the session's data folders, on demand.
std::vector<std::string> Completions(const std::string& session, const std::string& folder,
                                     const std::vector<std::string>& words) {
    std::string array;
    for (const std::string& w : words)
        array += Quoted(w) + " ";
    const std::string script = ". /usr/share/bash-completion/bash_completion; "
                               "__load_completion q5view || exit 3; "
                               "complete -p q5view | grep -qx 'complete -F _q5view q5view' || "
                               "exit 4; COMP_WORDS=(" +
                               array + "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _q5view; " +
                               "printf '%s\\n' \"${COMPREPLY[@]}\"";
    std::string output;
    EXPECT_EQ(q5test::RunCommand("cd " + Quoted(folder) + " && " + session + "bash --norc -c " +
                                     Quoted(script) + " 2>&1",
                                 &output),
              0)
        << output;
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST_F(Installed, BashCompletesTheOptionsTheirValuesAndModelFiles) {
    // Every option of --help is offered, and nothing q5view does not take.
    std::set<std::string> options;
    for (const GOptionEntry* e = q5view::OptionEntries(); e->long_name != nullptr; ++e)
        if ((e->flags & G_OPTION_FLAG_HIDDEN) == 0 && e->long_name[0] != 0)
            options.insert(std::string("--") + e->long_name);
    const std::string folder = dir_.Path("models");
    dir_.Write("models/a.obj", "v 0 0 0\n");
    dir_.Write("models/B.STL", kTriangle);
    dir_.Write("models/notes.txt", "");
    dir_.Write("models/sub/c.ply", "");
    const std::vector<std::string> offered = Completions(Session(), folder, {"q5view", "--"});
    for (const std::string& option : options)
        EXPECT_NE(std::find(offered.begin(), offered.end(), option), offered.end()) << option;
    for (const std::string& option : offered) {
        const bool gtkOrHelp = option == "--help" || option == "--help-all" ||
                               option == "--display" || option == "--version";
        EXPECT_TRUE(options.count(option) != 0 || gtkOrHelp) << option;
    }

    std::vector<std::string> modes;
    for (q5view::PaintMode mode :
         {q5view::PaintMode::kSolid, q5view::PaintMode::kWire, q5view::PaintMode::kHidden,
          q5view::PaintMode::kPoints, q5view::PaintMode::kLines})
        modes.push_back(q5view::ModeName(mode));
    std::sort(modes.begin(), modes.end());
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> expected; // sorted
    };
    const Case cases[] = {
        {{"q5view", "--mode", ""}, modes},
        {{"q5view", "--mode", "=", "w"}, {"wire"}},  // '=' broke the word
        {{"q5view", "--mode=h"}, {"--mode=hidden"}}, // it did not
        {{"q5view", "--layout", "t"}, {"tile"}},
        {{"q5view", "--bump-map", ""}, {"auto", "height", "normal"}},
        {{"q5view", "--up", ""}, {"+x", "+y", "+z", "-x", "-y", "-z"}},
        {{"q5view", "--out-dir", ""}, {"sub"}},
        // Models: the files of model formats and the folders.
        {{"q5view", "--mode", "wire", ""}, {"B.STL", "a.obj", "sub"}},
        {{"q5view", "a"}, {"a.obj"}},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& w : c.words)
            line += w + " ";
        EXPECT_EQ(Completions(Session(), folder, c.words), c.expected) << line;
    }
}

// Moved after installing, q5view finds its plug-in beside itself, in
// ../lib/q5view; without it there, it says where it looked.
TEST_F(Installed, AMovedPrefixFindsItsPlugin) {
    const std::string moved = dir_.Path("moved");
    ASSERT_EQ(rename(prefix_.c_str(), moved.c_str()), 0);
    prefix_ = moved;
    std::string output;
    EXPECT_EQ(InSession("q5view --info", &output), 0) << output;
    EXPECT_NE(output.find("plug-in        " + moved + "/lib/q5view/drvOpenGL.so\n"),
              std::string::npos)
        << output;

    ASSERT_EQ(unlink((moved + "/lib/q5view/drvOpenGL.so").c_str()), 0);
    EXPECT_EQ(InSession("q5view --info", &output), 1) << output;
    EXPECT_NE(output.find(moved + "/lib/q5view/"), std::string::npos) << output;
    EXPECT_NE(output.find("--plugin"), std::string::npos) << output;
    EXPECT_NE(output.find("Q5_PLUGIN"), std::string::npos) << output;
}

// A one-shot run writes no configuration: it succeeds without a HOME and
// with one it cannot write, and creates nothing in either, nor ./.config.
TEST_F(Installed, OneShotRunsNeedNoWritableHome) {
    const std::string model = dir_.Write("models/t.stl", kTriangle);
    const std::string home = dir_.Path("home");
    const std::string work = dir_.Path("work");
    g_mkdir_with_parents(home.c_str(), 0755);
    g_mkdir_with_parents(work.c_str(), 0755);
    chmod(home.c_str(), 0555);
    struct Case {
        const char* what;
        std::string environment;
    };
    // Mesa's shader cache would be written below HOME otherwise.
    const std::string common = "MESA_SHADER_CACHE_DISABLE=true ";
    const Case homes[] = {
        {"HOME unset", "env -u HOME -u XDG_CONFIG_HOME " + common},
        {"HOME read-only", "env -u XDG_CONFIG_HOME HOME=" + Quoted(home) + " " + common},
        {"XDG_CONFIG_HOME relative", "env HOME=" + Quoted(home) + " XDG_CONFIG_HOME=rel " + common},
    };
    const std::string runs[] = {
        "q5view " + Quoted(model) + " --out " + Quoted(dir_.Path("frame.png")),
        "q5view --info",
        "q5view --thumbnail 32 " + Quoted(model) + " " + Quoted(dir_.Path("thumb.png")),
        "q5view --batch --force " + Quoted(model) + " --out-dir " + Quoted(dir_.Path("batch")) +
            " --size 32x32",
    };
    for (const Case& c : homes)
        for (const std::string& run : runs) {
            SCOPED_TRACE(std::string(c.what) + ": " + run);
            std::string output;
            EXPECT_EQ(
                InSession("sh -c " + Quoted("cd " + Quoted(work) + " && " + c.environment + run),
                          &output),
                0)
                << output;
            EXPECT_EQ(Entries(home), std::vector<std::string>());
            EXPECT_EQ(Entries(work), std::vector<std::string>());
        }
    chmod(home.c_str(), 0755);
}

} // namespace
