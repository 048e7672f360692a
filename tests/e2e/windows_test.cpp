// qx.exe, cross-built for Windows, played under wine by the same harness as
// the Linux game: its own headless X server, real key events, its window
// captured and judged by pixels.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "checks.h"
#include "play_cases.h"
#include "support/game_process.h"
#include "support/scene_view.h"
#include "support/x_server.h"

namespace {

using namespace testing_support;

// Starting wine in a new prefix takes many seconds; every later start, a few.
constexpr std::chrono::milliseconds kWinePatience = 120s;

const std::vector<std::string> kWineEnvironment = {
    "WINEPREFIX=" QX_WINE_PREFIX,
    "WINEDEBUG=-all",
    // No offers to install .NET or a browser engine, which the game needs
    // not, and no menu entries or icons for the installer's shortcut in the
    // user's home, which wine's menu builder would write outside the prefix.
    "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d",
};

// Runs `argv` in the test's wine prefix and waits for its end, with a bound.
std::optional<Exit> runInWine(const std::vector<std::string>& argv, const std::vector<std::string>& unsetEnv = {},
                              std::string* errors = nullptr) {
    Child child = Child::start(argv, kWineEnvironment, unsetEnv, /*captureStderr=*/true);
    auto exit = child.waitFor(kWinePatience);
    if (errors != nullptr) {
        *errors = child.stderrText();
    }
    return exit;
}

// Stops everything wine still runs in the test's prefix, and waits for it.
void stopWine() {
    runInWine({QX_WINESERVER, "-k"});
    runInWine({QX_WINESERVER, "-w"});
}

// Waits, with the bound, until every program wine runs in the prefix has
// ended by itself and the registry is written out.
void waitForWineToFinish() {
    runInWine({QX_WINESERVER, "-w"});
}

// Runs `argv` in the prefix as runInWine does, with what it prints on
// standard output (where wine's reg writes) in `output`.
std::optional<Exit> runInWineReading(const std::vector<std::string>& argv, std::string& output) {
    std::vector<std::string> shell = {"/bin/sh", "-c", "exec \"$@\" 1>&2", "sh"};
    shell.insert(shell.end(), argv.begin(), argv.end());
    return runInWine(shell, {}, &output);
}

namespace fs = std::filesystem;

const fs::path kPrefix = QX_WINE_PREFIX;
const std::string kZip = QX_WINDOWS_DIST "/Qx-" QX_VERSION "-win64.zip";
const std::string kSetup = QX_WINDOWS_DIST "/Qx-" QX_VERSION "-setup.exe";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the installer puts in the game's folder.
constexpr const char* kInstalledFiles[] = {"qx.exe",       "LICENSE.txt",  "README.txt", "THIRD-PARTY-NOTICES.txt",
                                           "qx.spdx.json", "uninstall.exe"};

std::string withWindowsLineEnds(const std::string& text) {
    std::string windows;
    for (const char c : text) {
        if (c == '\n') {
            windows += '\r';
        }
        windows += c;
    }
    return windows;
}

// A file of this machine as a Windows program under wine names it.
std::string windowsPath(const std::string& path) {
    std::string windows = "Z:" + path;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return windows;
}

// A registry key's values, as wine's reg shows them in the 64-bit or the
// 32-bit view: name to type and value. Nothing if the key does not exist.
std::optional<std::map<std::string, std::pair<std::string, std::string>>> registryKey(const std::string& key,
                                                                                      int bits = 64) {
    std::string output;
    const auto exit = runInWineReading({QX_WINE64, "reg", "query", key, "/reg:" + std::to_string(bits)}, output);
    if (!exit || exit->signalled || exit->code != 0) {
        return std::nullopt;
    }
    std::map<std::string, std::pair<std::string, std::string>> values;
    const std::regex line(R"(^    (\S.*?)    (REG_\w+)    (.*?)\r?$)");
    std::istringstream lines(output);
    for (std::string text; std::getline(lines, text);) {
        std::smatch match;
        if (std::regex_match(text, match, line)) {
            values[match[1]] = {match[2], match[3]};
        }
    }
    return values;
}

// Sets a value of the user's registry for the rest of a test, and takes it
// away again at the end: the display's density, for one.
class RegistryValue {
public:
    RegistryValue(std::string key, std::string name, int value) : key_(std::move(key)), name_(std::move(name)) {
        set_ = exitedWithZero(runInWine(
            {QX_WINE64, "reg", "add", key_, "/v", name_, "/t", "REG_DWORD", "/d", std::to_string(value), "/f"}));
        waitForWineToFinish();
    }
    ~RegistryValue() {
        runInWine({QX_WINE64, "reg", "delete", key_, "/v", name_, "/f"});
        waitForWineToFinish();
    }
    RegistryValue(const RegistryValue&) = delete;
    RegistryValue& operator=(const RegistryValue&) = delete;
    bool set() const { return set_; }

private:
    static bool exitedWithZero(const std::optional<Exit>& exit) { return exit && !exit->signalled && exit->code == 0; }
    std::string key_, name_;
    bool set_ = false;
};

// An image of 32-bit pixels, each 0xAARRGGBB as _NET_WM_ICON holds them.
struct Argb {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};

// The bitmap image of `size` pixels in an .ico file: 32-bit BGRA rows from
// the bottom up, below a 40-byte header (a PNG image is not looked at).
std::optional<Argb> icoImage(const std::string& ico, int size) {
    auto u16 = [&](size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(ico[at]) | static_cast<unsigned char>(ico[at + 1])
                                                                               << 8);
    };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    const unsigned count = u16(4);
    for (unsigned i = 0; i < count; ++i) {
        const size_t entry = 6 + 16 * i;
        if (static_cast<unsigned char>(ico[entry]) != size) {
            continue;
        }
        const size_t at = u32(entry + 12);
        if (u32(at) != 40 || u16(at + 14) != 32) {
            return std::nullopt;
        }
        Argb image{size, size, std::vector<std::uint32_t>(static_cast<size_t>(size * size))};
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const size_t pixel = at + 40 + 4 * static_cast<size_t>((size - 1 - y) * size + x);
                image.pixels[static_cast<size_t>(y * size + x)] = u32(pixel);  // BGRA bytes: 0xAARRGGBB
            }
        }
        return image;
    }
    return std::nullopt;
}

// The images of a _NET_WM_ICON property: width, height, then the pixels.
std::vector<Argb> netWmIcons(const std::vector<unsigned long>& values) {
    std::vector<Argb> images;
    for (size_t at = 0; at + 2 <= values.size();) {
        Argb image{static_cast<int>(values[at]), static_cast<int>(values[at + 1]), {}};
        const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
        if (at + 2 + count > values.size()) {
            break;
        }
        for (size_t i = 0; i < count; ++i) {
            image.pixels.push_back(static_cast<std::uint32_t>(values[at + 2 + i]));
        }
        images.push_back(std::move(image));
        at += 2 + count;
    }
    return images;
}

// How many pixels of two images of one size differ by more than `tolerance`
// in a channel, where either is not fully transparent.
int differingPixels(const Argb& a, const Argb& b, int tolerance = 2) {
    int differing = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const std::uint32_t p = a.pixels[i], q = b.pixels[i];
        if ((p >> 24) == 0 && (q >> 24) == 0) {
            continue;
        }
        for (int shift = 0; shift < 32; shift += 8) {
            if (std::abs(static_cast<int>((p >> shift) & 0xff) - static_cast<int>((q >> shift) & 0xff)) > tolerance) {
                ++differing;
                break;
            }
        }
    }
    return differing;
}

// The 16-bit little-endian number at `at` of `bytes`, as a shortcut's
// fields are written.
unsigned littleEndian16(const std::string& bytes, size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1])
                                                                             << 8);
}

// A Windows shortcut (.lnk) read as far as its link information: its flags
// and where the link information (the first part after the header and the
// target list) begins, or nothing when it is no shortcut.
struct ShortcutLayout {
    static constexpr unsigned kHasTargetList = 0x1, kHasLinkInfo = 0x2, kHasName = 0x4, kIsUnicode = 0x80;
    unsigned flags;
    size_t linkInfo;
};

unsigned littleEndian32(const std::string& bytes, size_t at) {
    return littleEndian16(bytes, at) | littleEndian16(bytes, at + 2) << 16;
}

std::optional<ShortcutLayout> shortcutLayout(const std::string& lnk) {
    constexpr size_t kHeaderSize = 0x4c;
    if (lnk.size() < kHeaderSize || littleEndian32(lnk, 0) != kHeaderSize) {
        return std::nullopt;
    }
    const unsigned flags = littleEndian32(lnk, 0x14);
    size_t at = kHeaderSize;
    if (flags & ShortcutLayout::kHasTargetList) {
        at += 2 + littleEndian16(lnk, at);
    }
    return ShortcutLayout{flags, at};
}

// The file a Windows shortcut starts: the local path its link information
// holds.
std::optional<std::string> shortcutTarget(const std::string& lnk) {
    const auto layout = shortcutLayout(lnk);
    if (!layout || !(layout->flags & ShortcutLayout::kHasLinkInfo) || layout->linkInfo + 20 > lnk.size()) {
        return std::nullopt;
    }
    const size_t path = layout->linkInfo + littleEndian32(lnk, layout->linkInfo + 16);  // LocalBasePathOffset
    const size_t end = lnk.find('\0', path);
    if (path >= lnk.size() || end == std::string::npos) {
        return std::nullopt;
    }
    return lnk.substr(path, end - path);
}

// A Windows shortcut's description (its NAME_STRING), as ASCII: what
// Explorer shows as its comment and tooltip.
std::optional<std::string> shortcutDescription(const std::string& lnk) {
    const auto layout = shortcutLayout(lnk);
    if (!layout) {
        return std::nullopt;
    }
    size_t at = layout->linkInfo;
    if (layout->flags & ShortcutLayout::kHasLinkInfo) {
        at += littleEndian32(lnk, at);
    }
    if (!(layout->flags & ShortcutLayout::kHasName) || at + 2 > lnk.size()) {
        return std::nullopt;
    }
    const unsigned count = littleEndian16(lnk, at);
    std::string name;
    for (unsigned i = 0; i < count; ++i) {
        const size_t c = (layout->flags & ShortcutLayout::kIsUnicode) ? at + 2 + 2 * i : at + 2 + i;
        if (c >= lnk.size()) {
            return std::nullopt;
        }
        name += lnk[c];
    }
    // Some writers count the closing NUL.
    while (!name.empty() && name.back() == '\0') {
        name.pop_back();
    }
    return name;
}

// A frame of `side` pixels sampled from a larger one of the same picture:
// what the window at the ordinary density would show, for the same checks.
Frame sampledDown(const Frame& large, int side) {
    Frame small(side, side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            small.at(x, y) = large.at(x * large.width() / side, y * large.height() / side);
        }
    }
    return small;
}

// A command line as Windows' CreateProcess takes it (the program's path,
// quoted when it holds spaces, then arguments parted by spaces), as the
// arguments of wine starting it.
std::vector<std::string> commandLineArguments(const std::string& line) {
    std::vector<std::string> argv = {QX_WINE64};
    size_t at = 0;
    while (at < line.size()) {
        if (line[at] == ' ') {
            ++at;
        } else if (line[at] == '"') {
            const size_t end = line.find('"', at + 1);
            argv.push_back(line.substr(at + 1, end - at - 1));
            at = end == std::string::npos ? line.size() : end + 1;
        } else {
            const size_t end = std::min(line.find(' ', at), line.size());
            argv.push_back(line.substr(at, end - at));
            at = end;
        }
    }
    return argv;
}

// What the users' temporary folders in the prefix hold.
std::set<std::string> temporaryFiles() {
    std::set<std::string> files;
    const fs::path users = fs::path(QX_WINE_PREFIX) / "drive_c/users";
    if (!fs::exists(users)) {
        return files;
    }
    for (const auto& user : fs::directory_iterator(users)) {
        for (const char* temp : {"Temp", "AppData/Local/Temp"}) {
            const fs::path folder = user.path() / temp;
            if (fs::is_directory(folder) && !fs::is_symlink(folder)) {
                for (const auto& entry : fs::recursive_directory_iterator(folder)) {
                    files.insert(entry.path().string());
                }
            }
        }
    }
    return files;
}

// Drops a terminal's control sequences and line ends, as a person reads
// what the terminal shows: a long line wrapped at its width is one again.
std::string readableText(const std::string& terminal) {
    static const std::regex controls("\x1b\\[[0-9;?]*[ -/]*[@-~]|\x1b\\][^\x07]*\x07|[\r\n]");
    return std::regex_replace(terminal, controls, "");
}

class Windows : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A prefix of its own, made once; its first start is the slow one.
        const auto started = std::chrono::steady_clock::now();
        const auto exit = runInWine({QX_WINE64, "wineboot", "--init"}, {"DISPLAY"});
        ASSERT_TRUE(exit && !exit->signalled && exit->code == 0) << "wine cannot start in " QX_WINE_PREFIX;
        // Wine's desktop process, started without a display, must not serve
        // the game's windows.
        stopWine();
        std::cout
            << "wine prefix ready in "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()
            << " ms\n";
    }

    void TearDown() override {
        game_.reset();
        // Whatever wine still runs in the prefix goes with the test's server.
        stopWine();
    }

    GameProcess& start(const std::vector<std::string>& args = {}) {
        game_ = std::make_unique<GameProcess>(args, kWineEnvironment, std::vector<std::string>{QX_WINE64},
                                              QX_WINDOWS_EXECUTABLE);
        return *game_;
    }

    // Starts the game and waits for its window, failing with what wine said.
    ::testing::AssertionResult startPlaying() {
        GameProcess& game = start();
        if (!game.waitForWindow(kWinePatience)) {
            return ::testing::AssertionFailure() << "wine did not show the game's window:\n" << game.stderrText();
        }
        return ::testing::AssertionSuccess();
    }

    bool ballSeenAt(double x, double y, double z) {
        return game_->waitForFrame([&](const Frame& f) { return showsBallAt(f, x, y, z); }).has_value();
    }

    std::unique_ptr<GameProcess> game_;
};

class WindowsPlays : public Windows, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(WindowsPlays, AsOnEverySystem) {
    ASSERT_TRUE(startPlaying());
    GetParam().play(*game_, kWinePatience);
}

INSTANTIATE_TEST_SUITE_P(UnderWine, WindowsPlays, ::testing::ValuesIn(kPlayCases), playCaseName);

TEST_F(Windows, TheToolkitIsNotHandedWinesXDisplayForADevice) {
    // Wine hands the game the X display's name in DISPLAY, which the
    // toolkit would try as a Windows display device, and warn.
    ASSERT_TRUE(startPlaying());
    EXPECT_TRUE(ballSeenAt(0.0, 1.0, 0.6));
    EXPECT_EQ(game_->stderrText().find("CreateDC failed"), std::string::npos) << game_->stderrText();
}

// Command lines the game refuses, each with the start of its message.
const std::pair<std::vector<std::string>, std::string> kRefusedLines[] = {
    {{"-geometry", "300x"}, "qx: cannot open a window of geometry \"300x\""},
    {{"-geometry"}, "qx: -geometry needs a value"},
    {{"-display"}, "qx: -display needs a value"},
};

TEST_F(Windows, ARefusedLineIsReportedWithCodeTwo) {
    for (const auto& [args, message] : kRefusedLines) {
        SCOPED_TRACE(args.back());
        start(args);
        EXPECT_TRUE(endsWithCode(*game_, 2, kWinePatience));
        const std::string& errors = game_->stderrText();
        EXPECT_EQ(errors.rfind(message, 0), 0u) << errors;
        game_.reset();
        stopWine();
    }
}

TEST_F(Windows, ADisplayWindowsCannotOpenIsRefusedWithCodeOne) {
    // A -display value names a display device on Windows; this one is no
    // device, and is shown escaped.
    start({"-display", "\x1b[2Jnone"});
    EXPECT_TRUE(endsWithCode(*game_, 1, kWinePatience));
    EXPECT_EQ(game_->stderrText(), "qx: cannot open display \"\\x1b[2Jnone\"\r\n");
}

TEST_F(Windows, ARefusedLineWithNowhereToWriteShowsAMessageBox) {
    // Started with standard error closed and from no console, as a desktop
    // starts a windowed program: the message comes in a box of its own.
    for (const auto& [args, message] : kRefusedLines) {
        SCOPED_TRACE(args.back());
        game_ = std::make_unique<GameProcess>(
            args, kWineEnvironment, std::vector<std::string>{"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&-", QX_WINE64},
            QX_WINDOWS_EXECUTABLE);
        ASSERT_TRUE(game_->waitForWindow(kWinePatience)) << "no message box";
        const Placement box = game_->placement();
        EXPECT_LT(box.width, 600);
        EXPECT_LT(box.height, 300);
        // Its text is drawn in black on the box's grey.
        EXPECT_TRUE(game_->waitForFrame([](const Frame& f) {
            return boundsOf(f, [](Rgb c) { return c.r < 40 && c.g < 40 && c.b < 40; }).count > 200;
        }));
        EXPECT_TRUE(game_->running()) << "the box must wait for the user";
        game_->press(XK_Return);
        EXPECT_TRUE(endsWithCode(*game_, 2, kWinePatience));
        game_.reset();
        stopWine();
    }
}

TEST_F(Windows, ARefusalStartedFromAConsoleIsWrittenInThatConsole) {
    // cmd in a terminal (script's), as a player types the command, with
    // standard error led to a file the game cannot write to, as a windowed
    // program started from a console has no standard error of its own: the
    // line must reach the console, and no message box may wait instead.
    for (const auto& [args, message] : kRefusedLines) {
        SCOPED_TRACE(args.back());
        std::string command = "exec \"$QX_WINE64\" cmd /c \"$QX_GAME\"";
        for (const std::string& arg : args) {
            command += " " + arg;
        }
        command += " 2</dev/null";
        std::vector<std::string> environment = kWineEnvironment;
        environment.insert(environment.end(),
                           {"SHELL=/bin/sh", "QX_WINE64=" QX_WINE64, "QX_GAME=" + windowsPath(QX_WINDOWS_EXECUTABLE)});
        // The terminal's output goes where the test reads it, standard error.
        Child console = Child::start({"/bin/sh", "-c", "exec script -qec \"$0\" /dev/null 1>&2", command}, environment,
                                     {"DISPLAY"}, /*captureStderr=*/true);
        const auto exit = console.waitFor(kWinePatience);
        ASSERT_TRUE(exit) << "the game did not end:\n" << console.stderrText();
        EXPECT_FALSE(exit->signalled);
        EXPECT_EQ(exit->code, 2);
        const std::string shown = readableText(console.stderrText());
        EXPECT_NE(shown.find(message), std::string::npos) << "the console showed:\n" << console.stderrText();
        stopWine();
    }
}

TEST_F(Windows, TheWindowShowsTheGamesIcon) {
    ASSERT_TRUE(startPlaying());
    const auto icon = icoImage(readFile(QX_WINDOWS_ICON), 32);
    ASSERT_TRUE(icon) << "no 32 px bitmap in " QX_WINDOWS_ICON;
    std::vector<Argb> shown;
    ASSERT_TRUE(game_->waitUntil([&] {
        shown = netWmIcons(game_->cardinals("_NET_WM_ICON"));
        return !shown.empty();
    })) << "the window has no icon";
    const auto sized32 = std::find_if(shown.begin(), shown.end(), [](const Argb& a) { return a.width == 32; });
    ASSERT_NE(sized32, shown.end()) << "no 32 px image in the window's icon";
    ASSERT_EQ(sized32->height, 32);
    EXPECT_EQ(differingPixels(*sized32, *icon), 0) << "the window's icon is not the game's";
}

TEST_F(Windows, TheZipHoldsTheShippedGameWhichPlays) {
    const fs::path unpacked = fs::path(QX_WINDOWS_DIST) / "unpacked-by-test";
    fs::remove_all(unpacked);
    std::string listing;
    const auto listed = runInWineReading({"unzip", "-Z1", kZip}, listing);
    ASSERT_TRUE(listed && listed->code == 0) << listing;
    const std::string folder = "Qx-" QX_VERSION "/";
    EXPECT_EQ(listing, folder + "\n" + folder + "qx.exe\n" + folder + "LICENSE.txt\n" + folder + "README.txt\n" +
                           folder + "THIRD-PARTY-NOTICES.txt\n" + folder + "qx.spdx.json\n");
    std::string errors;
    const auto exit = runInWine({"unzip", "-q", kZip, "-d", unpacked.string()}, {}, &errors);
    ASSERT_TRUE(exit && exit->code == 0) << errors;

    const fs::path game = unpacked / folder;
    EXPECT_EQ(readFile(game / "qx.exe"), readFile(QX_WINDOWS_EXECUTABLE)) << "not the shipped qx.exe";
    for (const char* text : {"LICENSE.txt", "README.txt", "THIRD-PARTY-NOTICES.txt"}) {
        const std::string content = readFile(game / text);
        EXPECT_FALSE(content.empty()) << text;
        EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), std::count(content.begin(), content.end(), '\r'))
            << text << " has not Windows line ends";
        EXPECT_NE(content.find("\r\n"), std::string::npos) << text;
    }
    const std::string readme = readFile(game / "README.txt");
    for (const char* said : {"qx.exe", "Esc", "Space", "SmartScreen", "More info", "Run anyway"}) {
        EXPECT_NE(readme.find(said), std::string::npos) << "README.txt does not say " << said;
    }

    game_ = std::make_unique<GameProcess>(std::vector<std::string>{}, kWineEnvironment,
                                          std::vector<std::string>{QX_WINE64}, (game / "qx.exe").string());
    ASSERT_TRUE(game_->waitForWindow(kWinePatience)) << game_->stderrText();
    expectTheStartScene(*game_);
    EXPECT_TRUE(ballSeenAt(0.0, 1.0, 0.6));
    game_->press(XK_Escape);
    EXPECT_TRUE(endsWithCode(*game_, 0, kWinePatience));
    fs::remove_all(unpacked);
}

TEST_F(Windows, TheInstallerInstallsAGameThatPlaysAndUninstallsCleanly) {
    // Neither program leaves anything in the temporary folders.
    const auto temporaryBefore = temporaryFiles();
    const std::string key = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Qx";
    const fs::path folder = kPrefix / "drive_c/Program Files/Qx";
    const fs::path shortcut = kPrefix / "drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Qx.lnk";
    const auto installed = runInWine({QX_WINE64, kSetup, "/S"});
    ASSERT_TRUE(installed && !installed->signalled) << "the installer did not end";
    ASSERT_EQ(installed->code, 0);
    waitForWineToFinish();

    for (const char* file : kInstalledFiles) {
        EXPECT_TRUE(fs::is_regular_file(folder / file)) << file;
    }
    EXPECT_EQ(readFile(folder / "qx.exe"), readFile(QX_WINDOWS_EXECUTABLE)) << "not the shipped qx.exe";
    EXPECT_EQ(readFile(folder / "THIRD-PARTY-NOTICES.txt"), withWindowsLineEnds(readFile(QX_WINDOWS_NOTICES)))
        << "not the notices of what qx.exe holds";
    EXPECT_EQ(readFile(folder / "qx.spdx.json"), readFile(QX_WINDOWS_SPDX)) << "not the bill of materials of qx.exe";
    EXPECT_TRUE(fs::is_regular_file(shortcut)) << "no Start menu shortcut";
    EXPECT_NE(readFile(folder / "uninstall.exe").find("level=\"requireAdministrator\""), std::string::npos)
        << "the uninstaller of an install for all users does not ask for administrator rights";
    EXPECT_NE(readFile(kSetup).find("level=\"asInvoker\""), std::string::npos) << "the installer elevates";

    const auto values = registryKey(key);
    ASSERT_TRUE(values) << "no uninstall key in the 64-bit view";
    const std::string installDir = "C:\\Program Files\\Qx";
    const std::map<std::string, std::pair<std::string, std::string>> expected = {
        {"DisplayName", {"REG_SZ", "Qx"}},
        {"DisplayVersion", {"REG_SZ", QX_VERSION}},
        {"Publisher", {"REG_SZ", "The Qx developers"}},
        {"DisplayIcon", {"REG_SZ", installDir + "\\qx.exe,0"}},
        {"InstallLocation", {"REG_SZ", installDir}},
        {"UninstallString", {"REG_SZ", "\"" + installDir + "\\uninstall.exe\""}},
        {"QuietUninstallString", {"REG_SZ", "\"" + installDir + "\\uninstall.exe\" /S"}},
        {"NoModify", {"REG_DWORD", "0x1"}},
        {"NoRepair", {"REG_DWORD", "0x1"}},
    };
    for (const auto& [name, typed] : expected) {
        const auto found = values->find(name);
        ASSERT_NE(found, values->end()) << "no " << name;
        EXPECT_EQ(found->second, typed) << name;
    }
    // The size in KB that "Apps & features" shows: about that of the files.
    const auto size = values->find("EstimatedSize");
    ASSERT_NE(size, values->end()) << "no EstimatedSize";
    EXPECT_EQ(size->second.first, "REG_DWORD");
    const auto kilobytes = std::stoul(size->second.second, nullptr, 16);
    std::uintmax_t bytes = 0;
    for (const char* file : kInstalledFiles) {
        bytes += fs::file_size(folder / file);
    }
    const auto onDisk = bytes / 1024;
    EXPECT_GE(kilobytes, onDisk);
    EXPECT_LE(kilobytes, onDisk + 16);
    EXPECT_FALSE(registryKey(key, 32)) << "the key is in the 32-bit view";

    // Wine as the checks left it, with no display, must not serve the game.
    stopWine();

    // The game, started as the Start menu starts it: the shortcut's target.
    const auto target = shortcutTarget(readFile(shortcut));
    ASSERT_TRUE(target) << "the shortcut names no file";
    EXPECT_EQ(shortcutDescription(readFile(shortcut)), "A small 3D target game: steer the ball into the board")
        << "the shortcut has not the game's description";
    EXPECT_EQ(*target, installDir + "\\qx.exe");
    game_ = std::make_unique<GameProcess>(std::vector<std::string>{}, kWineEnvironment,
                                          std::vector<std::string>{QX_WINE64}, *target);
    ASSERT_TRUE(game_->waitForWindow(kWinePatience)) << "no window:\n" << game_->stderrText();
    const Placement where = game_->placement();
    EXPECT_EQ(where.width, 600);
    EXPECT_EQ(where.height, 600);
    expectTheStartScene(*game_);
    game_->press(XK_Escape);
    EXPECT_TRUE(endsWithCode(*game_, 0, kWinePatience));
    game_.reset();
    stopWine();

    // The uninstaller as the system runs it without a question, the
    // registry's command line as it is: its process ends when all is done.
    const auto quiet = values->at("QuietUninstallString").second;
    const auto uninstalled = runInWine(commandLineArguments(quiet));
    ASSERT_TRUE(uninstalled && !uninstalled->signalled && uninstalled->code == 0) << quiet;
    for (const char* file : kInstalledFiles) {
        if (std::string(file) != "uninstall.exe") {
            EXPECT_FALSE(fs::exists(folder / file)) << file << " stays once the uninstaller has ended";
        }
    }
    EXPECT_FALSE(fs::exists(shortcut)) << "the shortcut stays once the uninstaller has ended";
    EXPECT_FALSE(registryKey(key)) << "the uninstall key stays once the uninstaller has ended";
    // Its own file goes as soon as it has ended, and the folder with it.
    waitForWineToFinish();
    EXPECT_FALSE(fs::exists(folder)) << "the folder stays";
    EXPECT_FALSE(fs::exists(shortcut)) << "the shortcut stays";
    EXPECT_FALSE(registryKey(key)) << "the uninstall key stays";
    const auto temporaryAfter = temporaryFiles();
    for (const auto& file : temporaryAfter) {
        EXPECT_EQ(temporaryBefore.count(file), 1u) << "left in a temporary folder: " << file;
    }
}

// The installer's and the uninstaller's cases beyond a plain install: the
// folders a test may install to, the key, the shortcut, and each file's
// time of writing, which shows whether a run changed anything.
const std::string kUninstallKey = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Qx";
const std::string kDefaultFolder = "C:\\Program Files\\Qx";
const std::string kCustomFolder = "C:\\Games\\Qx";
const std::string kOtherFolder = "C:\\Other\\Qx";
const std::string kGamesFolder = "C:\\Games";
const fs::path kShortcut = kPrefix / "drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Qx.lnk";
// An install for the current user only: the user's key, programs folder and
// Start menu.
const std::string kUserKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Qx";
std::string prefixUser() {
    const char* user = std::getenv("USER");
    return user != nullptr && *user != '\0' ? user : "root";
}
const std::string kUserFolder = "C:\\users\\" + prefixUser() + "\\AppData\\Local\\Programs\\Qx";
const fs::path kUserShortcut =
    kPrefix / "drive_c/users" / prefixUser() / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Qx.lnk";

// A folder of the prefix, as the Windows programs under wine name it.
fs::path inPrefix(const std::string& windowsFolder) {
    std::string unixPath = windowsFolder.substr(3);
    std::replace(unixPath.begin(), unixPath.end(), '\\', '/');
    return kPrefix / "drive_c" / unixPath;
}

// Every file under `folder`, with the time it was last written.
std::map<std::string, fs::file_time_type> filesIn(const fs::path& folder) {
    std::map<std::string, fs::file_time_type> files;
    if (fs::exists(folder)) {
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            files[fs::relative(entry.path(), folder).string()] = entry.last_write_time();
        }
    }
    return files;
}

std::optional<std::string> registryValue(const std::string& name, const std::string& key = kUninstallKey) {
    const auto values = registryKey(key);
    if (!values || values->count(name) == 0) {
        return std::nullopt;
    }
    return values->at(name).second;
}

bool endedWith(const std::optional<Exit>& exit, int code) {
    return exit && !exit->signalled && exit->code == code;
}

class WindowsInstaller : public Windows {
protected:
    void SetUp() override { removeEveryInstall(); }
    void TearDown() override {
        Windows::TearDown();
        holder_.reset();
        removeEveryInstall();
    }

    // No Qx in the prefix, whatever an earlier test left: its keys gone from
    // the registry's 64-bit and 32-bit views alike, where an installer of
    // either kind would have written them.
    void removeEveryInstall() {
        for (const std::string& key : {kUninstallKey, kUserKey}) {
            for (const char* view : {"/reg:64", "/reg:32"}) {
                runInWine({QX_WINE64, "reg", "delete", key, "/f", view});
            }
        }
        waitForWineToFinish();
        for (const std::string& folder : {kDefaultFolder, kGamesFolder, std::string("C:\\Other"), kUserFolder}) {
            fs::remove_all(inPrefix(folder));
        }
        fs::remove(kShortcut);
        fs::remove(kUserShortcut);
        fs::remove_all(QX_WINDOWS_SCRATCH);
        fs::create_directories(QX_WINDOWS_SCRATCH);
    }

    std::optional<Exit> install(const std::string& setup, const std::vector<std::string>& options = {}) {
        std::vector<std::string> argv = {QX_WINE64, setup, "/S"};
        argv.insert(argv.end(), options.begin(), options.end());
        const auto exit = runInWine(argv);
        settle();
        return exit;
    }

    // Waits for whatever a run left going in the prefix; while the game or
    // a holder of a file runs, that would be them, and the run's own end is
    // enough.
    void settle() {
        if (!game_ && !holder_) {
            waitForWineToFinish();
        }
    }

    std::optional<Child> holder_;

    // The quiet uninstall as a package manager runs it: the registry's
    // QuietUninstallString as it is, its exit code the uninstall's.
    std::optional<Exit> uninstall() {
        auto quiet = registryValue("QuietUninstallString");
        if (!quiet) {
            quiet = registryValue("QuietUninstallString", kUserKey);
        }
        if (!quiet) {
            ADD_FAILURE() << "no QuietUninstallString";
            return std::nullopt;
        }
        const auto exit = runInWine(commandLineArguments(*quiet));
        settle();
        return exit;
    }

    // Waits, with the bound, until the uninstaller's own file in `folder`
    // is gone, which goes once the uninstaller has ended.
    static bool uninstallerGoneFrom(const std::string& folder) {
        const auto deadline = std::chrono::steady_clock::now() + kWinePatience;
        while (fs::exists(inPrefix(folder) / "uninstall.exe")) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return true;
    }

    // An installer of version `version` made from the same script, whose
    // README says so: an older or newer build to upgrade from or to.
    static std::string otherInstaller(const std::string& version) {
        const fs::path stage = fs::path(QX_WINDOWS_SCRATCH) / ("stage-" + version);
        fs::create_directories(stage);
        const fs::path shipped = QX_WINDOWS_STAGE;
        for (const char* file : {"qx.exe", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt", "qx.spdx.json"}) {
            fs::copy_file(shipped / file, stage / file, fs::copy_options::overwrite_existing);
        }
        std::ofstream(stage / "README.txt") << "Qx " << version << "\r\n";
        const std::string forAll = (stage / "uninstall-all.exe").string();
        const std::string forMe = (stage / "uninstall-user.exe").string();
        const std::string setup = (fs::path(QX_WINDOWS_SCRATCH) / ("Qx-" + version + "-setup.exe")).string();
        const std::vector<std::string> facts = {"-V2",
                                                "-NOCD",
                                                "-DQX_VERSION=" + version,
                                                "-DQX_VERSION_QUAD=" + version + ".0.0",
                                                "-DQX_PUBLISHER=The Qx developers",
                                                "-DQX_ICON=" QX_WINDOWS_ICON,
                                                "-DQX_WIZARD_BITMAP=" QX_WINDOWS_WIZARD_BITMAP};
        for (const auto& made :
             {std::vector<std::string>{"-DQX_UNINSTALLER", "-DQX_FOR_ALL_USERS", "-DQX_OUTFILE=" + forAll},
              std::vector<std::string>{"-DQX_UNINSTALLER", "-DQX_OUTFILE=" + forMe},
              std::vector<std::string>{"-DQX_STAGE=" + stage.string(), "-DQX_UNINSTALLER_ALL=" + forAll,
                                       "-DQX_UNINSTALLER_USER=" + forMe, "-DQX_OUTFILE=" + setup}}) {
            std::vector<std::string> argv = {QX_MAKENSIS};
            argv.insert(argv.end(), facts.begin(), facts.end());
            argv.insert(argv.end(), made.begin(), made.end());
            argv.push_back(QX_WINDOWS_INSTALLER_SCRIPT);
            Child makensis = Child::start(argv, {}, {}, /*captureStderr=*/true);
            const auto exit = makensis.waitFor(kWinePatience);
            EXPECT_TRUE(endedWith(exit, 0)) << makensis.stderrText();
        }
        return setup;
    }
    static std::string olderInstaller() { return otherInstaller("0.9"); }

    // Starts the installed game and waits for its window.
    ::testing::AssertionResult startInstalled(const std::string& folder) {
        game_ = std::make_unique<GameProcess>(std::vector<std::string>{}, kWineEnvironment,
                                              std::vector<std::string>{QX_WINE64}, folder + "\\qx.exe");
        if (!game_->waitForWindow(kWinePatience)) {
            return ::testing::AssertionFailure() << "no window:\n" << game_->stderrText();
        }
        return ::testing::AssertionSuccess();
    }

    // Nothing of Qx anywhere: neither folder, the shortcut nor the key.
    static void expectNothingLeft() {
        for (const std::string& folder : {kDefaultFolder, kCustomFolder, kOtherFolder, kUserFolder}) {
            EXPECT_FALSE(fs::exists(inPrefix(folder))) << folder << " stays";
        }
        EXPECT_FALSE(fs::exists(kShortcut)) << "the shortcut stays";
        EXPECT_FALSE(fs::exists(kUserShortcut)) << "the user's shortcut stays";
        EXPECT_FALSE(registryKey(kUninstallKey)) << "the uninstall key stays";
        EXPECT_FALSE(registryKey(kUserKey)) << "the user's uninstall key stays";
    }
};

TEST_F(WindowsInstaller, WhileTheGameRunsNeitherInstallNorUninstallChangesAnything) {
    ASSERT_TRUE(endedWith(install(kSetup), 0));
    const auto installed = filesIn(inPrefix(kDefaultFolder));
    ASSERT_EQ(installed.size(), std::size(kInstalledFiles));
    stopWine();
    ASSERT_TRUE(startInstalled(kDefaultFolder));

    // Without a question, each refuses with exit code 2 and leaves every
    // file as it was, the shortcut and the key.
    EXPECT_TRUE(endedWith(install(kSetup), 2)) << "the installer wrote over the running game";
    EXPECT_EQ(filesIn(inPrefix(kDefaultFolder)), installed);
    EXPECT_TRUE(endedWith(uninstall(), 2)) << "the uninstaller went on";
    EXPECT_EQ(filesIn(inPrefix(kDefaultFolder)), installed);
    EXPECT_TRUE(fs::exists(kShortcut));
    EXPECT_EQ(registryValue("InstallLocation"), kDefaultFolder);
    EXPECT_TRUE(game_->running());

    // Once the game has ended, the uninstaller removes everything.
    game_->press(XK_Escape);
    ASSERT_TRUE(endsWithCode(*game_, 0, kWinePatience));
    game_.reset();
    stopWine();
    EXPECT_TRUE(endedWith(uninstall(), 0));
    expectNothingLeft();
}

TEST_F(WindowsInstaller, AFileWindowsHoldsIsNamedAndRemovedAtTheNextRestart) {
    ASSERT_TRUE(endedWith(install(kSetup), 0));
    stopWine();
    const std::string held = kDefaultFolder + "\\README.txt";
    holder_.emplace(Child::start({QX_WINE64, QX_HOLD_FILE, held}, kWineEnvironment, {}, /*captureStderr=*/true));
    const auto deadline = std::chrono::steady_clock::now() + kWinePatience;
    while (holder_->stderrText().find("holding") == std::string::npos && holder_->running() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(holder_->stderrText().find("holding"), std::string::npos) << holder_->stderrText();

    // Done but for the held file, which waits for the restart with the
    // folder: exit code 3010 (of which a Linux process keeps the low byte).
    const auto exit = uninstall();
    ASSERT_TRUE(exit && !exit->signalled);
    EXPECT_EQ(exit->code, 3010 & 0xff);
    EXPECT_TRUE(uninstallerGoneFrom(kDefaultFolder));
    EXPECT_EQ(filesIn(inPrefix(kDefaultFolder)).size(), 1u) << "more than the held file stays";
    EXPECT_TRUE(fs::exists(inPrefix(held)));
    EXPECT_FALSE(fs::exists(kShortcut));
    EXPECT_FALSE(registryKey(kUninstallKey));
    std::string pending;
    runInWineReading({QX_WINE64, "reg", "query", "HKLM\\System\\CurrentControlSet\\Control\\Session Manager", "/v",
                      "PendingFileRenameOperations"},
                     pending);
    EXPECT_NE(pending.find(held), std::string::npos) << pending;

    // The restart: the file and the folder go.
    stopWine();
    holder_->waitFor(kWinePatience);
    holder_.reset();
    EXPECT_TRUE(endedWith(runInWine({QX_WINE64, "wineboot", "--restart"}, {"DISPLAY"}), 0));
    waitForWineToFinish();
    expectNothingLeft();
}

// A first install in a folder of the user's choice, by this build or an
// older one; then this build's installer without a folder.
struct FirstInstall {
    const char* name;
    bool older;
};
const FirstInstall kFirstInstalls[] = {{"this build", false}, {"an older build", true}};

TEST_F(WindowsInstaller, AReinstallOrUpgradeGoesToTheInstalledFolderAndUninstallLeavesNothing) {
    for (const auto& [name, older] : kFirstInstalls) {
        SCOPED_TRACE(name);
        removeEveryInstall();
        ASSERT_TRUE(endedWith(install(older ? olderInstaller() : kSetup, {"/D=" + kCustomFolder}), 0));
        ASSERT_TRUE(fs::is_regular_file(inPrefix(kCustomFolder) / "qx.exe"));
        EXPECT_EQ(registryValue("DisplayVersion"), older ? "0.9" : QX_VERSION);

        ASSERT_TRUE(endedWith(install(kSetup), 0));
        EXPECT_FALSE(fs::exists(inPrefix(kDefaultFolder))) << "a second copy in the default folder";
        const fs::path folder = inPrefix(kCustomFolder);
        for (const char* file : kInstalledFiles) {
            EXPECT_TRUE(fs::is_regular_file(folder / file)) << file;
        }
        EXPECT_EQ(readFile(folder / "README.txt"), withWindowsLineEnds(readFile(QX_WINDOWS_README)))
            << "the files are not this build's";
        EXPECT_EQ(registryValue("DisplayVersion"), QX_VERSION);
        EXPECT_EQ(registryValue("InstallLocation"), kCustomFolder);
        const auto target = shortcutTarget(readFile(kShortcut));
        EXPECT_EQ(target, kCustomFolder + "\\qx.exe");

        EXPECT_TRUE(endedWith(uninstall(), 0));
        expectNothingLeft();
    }
}

TEST_F(WindowsInstaller, AReinstallToAnotherFolderUpgradesTheInstalledOneInPlace) {
    // /D= names another folder than the installed one's: there is still one
    // Qx, where it was, and the key names it.
    ASSERT_TRUE(endedWith(install(olderInstaller(), {"/D=" + kCustomFolder}), 0));
    ASSERT_TRUE(endedWith(install(kSetup, {"/D=" + kOtherFolder}), 0));
    EXPECT_FALSE(fs::exists(inPrefix(kOtherFolder))) << "a second copy in " << kOtherFolder;
    EXPECT_FALSE(fs::exists(inPrefix("C:\\Other"))) << "C:\\Other made";
    EXPECT_EQ(readFile(inPrefix(kCustomFolder) / "README.txt"), withWindowsLineEnds(readFile(QX_WINDOWS_README)))
        << "the installed copy is not upgraded";
    EXPECT_EQ(registryValue("InstallLocation"), kCustomFolder);
    EXPECT_EQ(registryValue("DisplayVersion"), QX_VERSION);
    EXPECT_EQ(shortcutTarget(readFile(kShortcut)), kCustomFolder + "\\qx.exe");
    EXPECT_TRUE(endedWith(uninstall(), 0));
    expectNothingLeft();
}

TEST_F(WindowsInstaller, AnInstallForTheCurrentUserStaysTheUsersThroughAnUpgrade) {
    // /CURRENTUSER: the user's programs folder, Start menu and key, and the
    // uninstaller that asks for no elevation.
    ASSERT_TRUE(endedWith(install(olderInstaller(), {"/CURRENTUSER"}), 0));
    const fs::path folder = inPrefix(kUserFolder);
    ASSERT_TRUE(fs::is_regular_file(folder / "qx.exe"));
    EXPECT_EQ(registryValue("InstallLocation", kUserKey), kUserFolder);
    EXPECT_EQ(registryValue("DisplayVersion", kUserKey), "0.9");
    EXPECT_FALSE(registryKey(kUninstallKey)) << "the machine's key is written";
    EXPECT_FALSE(fs::exists(inPrefix(kDefaultFolder)));
    EXPECT_FALSE(fs::exists(kShortcut));
    EXPECT_EQ(shortcutTarget(readFile(kUserShortcut)), kUserFolder + "\\qx.exe");

    // This build without a switch upgrades it where it is, still the user's.
    ASSERT_TRUE(endedWith(install(kSetup), 0));
    EXPECT_EQ(readFile(folder / "README.txt"), withWindowsLineEnds(readFile(QX_WINDOWS_README)));
    EXPECT_EQ(registryValue("DisplayVersion", kUserKey), QX_VERSION);
    EXPECT_EQ(registryValue("QuietUninstallString", kUserKey), "\"" + kUserFolder + "\\uninstall.exe\" /S");
    EXPECT_FALSE(registryKey(kUninstallKey)) << "the upgrade went to the machine's scope";
    EXPECT_FALSE(fs::exists(inPrefix(kDefaultFolder)));
    const std::string uninstaller = readFile(folder / "uninstall.exe");
    EXPECT_NE(uninstaller.find("level=\"asInvoker\""), std::string::npos) << "the user's uninstaller elevates";

    EXPECT_TRUE(endedWith(uninstall(), 0));
    expectNothingLeft();
}

TEST_F(WindowsInstaller, UninstallingFromASharedFolderLeavesItsOtherFiles) {
    // Installed straight into a folder that holds other things: the
    // uninstaller takes its own files and leaves the rest, and the folder.
    const fs::path other = inPrefix(kGamesFolder) / "Other game";
    fs::create_directories(other);
    std::ofstream(other / "save.txt") << "level 12\r\n";
    ASSERT_TRUE(endedWith(install(kSetup, {"/D=" + kGamesFolder}), 0));
    ASSERT_TRUE(fs::is_regular_file(inPrefix(kGamesFolder) / "qx.exe"));
    EXPECT_TRUE(endedWith(uninstall(), 0));
    EXPECT_EQ(readFile(other / "save.txt"), "level 12\r\n") << "the other game's file is gone";
    for (const char* file : kInstalledFiles) {
        EXPECT_FALSE(fs::exists(inPrefix(kGamesFolder) / file)) << file << " stays";
    }
    EXPECT_FALSE(fs::exists(kShortcut));
    EXPECT_FALSE(registryKey(kUninstallKey));
}

TEST_F(WindowsInstaller, AnOlderBuildOverANewerOneIsRefusedUnlessAllowed) {
    ASSERT_TRUE(endedWith(install(kSetup), 0));
    const auto installed = filesIn(inPrefix(kDefaultFolder));
    // 0.9 over 1.0 without a question: exit code 4 and nothing changed.
    const std::string older = olderInstaller();
    EXPECT_TRUE(endedWith(install(older), 4)) << "the downgrade was not refused";
    EXPECT_EQ(filesIn(inPrefix(kDefaultFolder)), installed);
    EXPECT_EQ(registryValue("DisplayVersion"), QX_VERSION);
    // Asked for, it goes in place.
    EXPECT_TRUE(endedWith(install(older, {"/ALLOWDOWNGRADE"}), 0));
    EXPECT_EQ(registryValue("DisplayVersion"), "0.9");
    EXPECT_EQ(readFile(inPrefix(kDefaultFolder) / "README.txt"), "Qx 0.9\r\n");
    EXPECT_TRUE(endedWith(uninstall(), 0));
    expectNothingLeft();
}

// The installer's and the uninstaller's pages, walked in a headless X
// server by the tests' pages.exe as a person clicks through them.
class WindowsInstallerPages : public WindowsInstaller {
protected:
    std::vector<std::string> environment() const {
        std::vector<std::string> env = kWineEnvironment;
        env.push_back("DISPLAY=" + server_.display());
        return env;
    }

    // Starts a Windows program with the display, not waiting for it.
    Child startShown(const std::vector<std::string>& argv) {
        std::vector<std::string> wine = {QX_WINE64};
        wine.insert(wine.end(), argv.begin(), argv.end());
        return Child::start(wine, environment(), {}, /*captureStderr=*/true);
    }

    // Runs pages.exe on the window titled `title` with `actions`: what it
    // printed, and whether it did them all.
    std::pair<bool, std::string> walk(const std::string& title, const std::vector<std::string>& actions) {
        std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$@\" 1>&2", "sh", QX_WINE64, QX_PAGES, title};
        argv.insert(argv.end(), actions.begin(), actions.end());
        Child pages = Child::start(argv, environment(), {}, /*captureStderr=*/true);
        const auto exit = pages.waitFor(2 * kWinePatience + 60s);
        return {endedWith(exit, 0), pages.stderrText()};
    }

    // The controls of each window pages.exe dumped, by the window's order.
    struct Control {
        std::string className;
        int id;
        unsigned long style;
        std::string text;
    };
    static std::vector<std::vector<Control>> dumps(const std::string& printed) {
        std::vector<std::vector<Control>> windows;
        std::istringstream lines(printed);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (line.rfind("window ", 0) == 0) {
                windows.emplace_back();
            } else if (line.rfind("control ", 0) == 0 && !windows.empty()) {
                std::istringstream words(line.substr(8));
                Control control;
                std::string style;
                words >> control.className >> control.id >> style;
                control.style = std::stoul(style, nullptr, 16);
                std::getline(words, control.text);
                if (!control.text.empty() && control.text[0] == ' ') {
                    control.text.erase(0, 1);
                }
                windows.back().push_back(control);
            }
        }
        return windows;
    }
    static const Control* control(const std::vector<Control>& window, int id) {
        for (const auto& c : window) {
            if (c.id == id) {
                return &c;
            }
        }
        return nullptr;
    }
    static bool saysSomewhere(const std::vector<Control>& window, const std::string& text) {
        return std::any_of(window.begin(), window.end(),
                           [&](const Control& c) { return c.text.find(text) != std::string::npos; });
    }

    XServer server_;
};

// A 24-bit BMP's pixels, as pages.exe and the wizard's picture are stored.
std::optional<Argb> bmpImage(const std::string& bmp) {
    auto u32 = [&](size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at]) |
                                          static_cast<unsigned char>(bmp[at + 1]) << 8 |
                                          static_cast<unsigned char>(bmp[at + 2]) << 16 |
                                          static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at + 3])) << 24);
    };
    if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M' || (static_cast<unsigned char>(bmp[28]) != 24)) {
        return std::nullopt;
    }
    const size_t offset = u32(10);
    const int width = static_cast<int>(u32(18)), height = static_cast<int>(u32(22));
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    if (width <= 0 || height <= 0 || offset + stride * static_cast<size_t>(height) > bmp.size()) {
        return std::nullopt;
    }
    Argb image{width, height, std::vector<std::uint32_t>(static_cast<size_t>(width) * static_cast<size_t>(height))};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t at = offset + stride * static_cast<size_t>(height - 1 - y) + 3 * static_cast<size_t>(x);
            image.pixels[static_cast<size_t>(y * width + x)] =
                0xff000000u | static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at + 2])) << 16 |
                static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at + 1])) << 8 |
                static_cast<unsigned char>(bmp[at]);
        }
    }
    return image;
}

// Whether the left side of a page, where the wizard's picture stands, shows
// the game's picture as share/windows/wizard.bmp holds it (scaled to the
// page as the installer draws it): its grey sky, the green board and the
// white ball, none of which NSIS's own picture has.
bool showsTheGamesPicture(const Argb& shot) {
    int sky = 0, board = 0, ball = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < std::min(shot.width, 200); ++x) {
            const std::uint32_t p = shot.pixels[static_cast<size_t>(y * shot.width + x)];
            const int r = static_cast<int>((p >> 16) & 0xff), g = static_cast<int>((p >> 8) & 0xff),
                      b = static_cast<int>(p & 0xff);
            sky += std::abs(r - 128) < 6 && std::abs(g - 128) < 6 && std::abs(b - 128) < 6;
            board += g > 180 && r < 130 && b < 130;
            ball += r > 240 && g > 240 && b > 240;
        }
    }
    return sky > 500 && board > 10 && ball > 500;
}

constexpr unsigned long WS_DISABLED_STYLE = 0x08000000;  // WS_DISABLED
constexpr const char* kSetupTitle = "Qx " QX_VERSION " Setup";
// A checkbox, of any kind: what would offer to start the game.
bool isCheckbox(unsigned long style) {
    const unsigned long kind = style & 0xf;
    return kind == 2 || kind == 3 || kind == 5 || kind == 6;  // BS_(AUTO)CHECKBOX, BS_(AUTO)3STATE
}

TEST_F(WindowsInstallerPages, AFirstInstallShowsTheVersionTheGamesPictureAndNoStartOnItsFinishPage) {
    stopWine();
    const std::string welcomeShot = windowsPath(QX_WINDOWS_SCRATCH "/welcome.bmp");
    const std::string finishShot = windowsPath(QX_WINDOWS_SCRATCH "/finish.bmp");
    Child setup = startShown({kSetup});
    const auto [walked, printed] =
        walk(kSetupTitle, {"until:Welcome to " + std::string(kSetupTitle), "dump", "shot:" + welcomeShot, "click:1",
                           "until:License Agreement", "click:1", "until:Choose Users", "dump", "click:1",
                           "until:Choose Install Location", "dump", "click:1", "until:Completing", "dump",
                           "shot:" + finishShot, "click:1"});
    ASSERT_TRUE(walked) << printed << "\nthe installer " << (setup.running() ? "runs" : "has ended") << ":\n"
                        << setup.stderrText();
    EXPECT_TRUE(endedWith(setup.waitFor(kWinePatience), 0)) << setup.stderrText();
    const auto windows = dumps(printed);
    ASSERT_EQ(windows.size(), 4u) << printed;
    EXPECT_NE(printed.find("window " + std::string(kSetupTitle)), std::string::npos) << "no version in the title";
    // For whom: all users, as the installer runs as administrator, or the
    // current user only.
    EXPECT_TRUE(saysSomewhere(windows[1], "&Anyone who uses this computer")) << printed;
    EXPECT_TRUE(saysSomewhere(windows[1], "Only for &me")) << printed;
    // The folder page of a first install offers the folder.
    const Control* folder = control(windows[2], 1019);
    ASSERT_TRUE(folder) << printed;
    EXPECT_EQ(folder->text, kDefaultFolder);
    EXPECT_EQ(folder->style & WS_DISABLED_STYLE, 0u) << "the folder cannot be changed on a first install";
    // The finish page says where the game is and offers no start: the
    // installer runs as administrator, and so would the game it started.
    EXPECT_TRUE(saysSomewhere(windows[3], "Start it from the Start menu")) << printed;
    for (const auto& c : windows[3]) {
        EXPECT_FALSE(c.className == "Button" && isCheckbox(c.style)) << "the finish page offers: " << c.text;
    }
    // Both pages show the game's own picture.
    const auto picture = bmpImage(readFile(QX_WINDOWS_WIZARD_BITMAP));
    ASSERT_TRUE(picture);
    EXPECT_TRUE(showsTheGamesPicture(*picture)) << "the check does not know " QX_WINDOWS_WIZARD_BITMAP;
    for (const auto& shot : {QX_WINDOWS_SCRATCH "/welcome.bmp", QX_WINDOWS_SCRATCH "/finish.bmp"}) {
        const auto image = bmpImage(readFile(shot));
        ASSERT_TRUE(image) << shot;
        EXPECT_TRUE(showsTheGamesPicture(*image)) << shot << " does not show the game's picture";
    }
    EXPECT_TRUE(fs::is_regular_file(inPrefix(kDefaultFolder) / "qx.exe"));
    stopWine();
    EXPECT_TRUE(endedWith(uninstall(), 0));
    expectNothingLeft();
}

TEST_F(WindowsInstallerPages, AnUpgradeSaysWhatReplacesWhatAndCancelAsksFirst) {
    ASSERT_TRUE(endedWith(install(olderInstaller(), {"/D=" + kCustomFolder}), 0));
    const auto installed = filesIn(inPrefix(kCustomFolder));
    stopWine();
    Child setup = startShown({kSetup});
    const auto [walked, printed] =
        walk(kSetupTitle, {"until:Welcome", "click:1", "until:License Agreement", "click:1",
                           "until:Reinstall or upgrade", "dump", "click:2", "until:Are you sure", "dump", "click:7",
                           "until:Reinstall or upgrade", "click:2", "until:Are you sure", "click:6"});
    ASSERT_TRUE(walked) << printed << "\nthe installer " << (setup.running() ? "runs" : "has ended") << ":\n"
                        << setup.stderrText();
    // Cancelled by the user: exit code 1, nothing changed.
    EXPECT_TRUE(endedWith(setup.waitFor(kWinePatience), 1)) << setup.stderrText();
    const auto windows = dumps(printed);
    ASSERT_EQ(windows.size(), 2u) << printed;
    EXPECT_TRUE(saysSomewhere(windows[0], "Qx " QX_VERSION " replaces Qx 0.9 in " + kCustomFolder + ".")) << printed;
    const Control* folder = control(windows[0], 1019);
    ASSERT_TRUE(folder) << printed;
    EXPECT_EQ(folder->text, kCustomFolder);
    EXPECT_NE(folder->style & WS_DISABLED_STYLE, 0u) << "the folder of an upgrade can be changed";
    EXPECT_TRUE(saysSomewhere(windows[1], "Are you sure you want to quit")) << printed;
    stopWine();
    EXPECT_EQ(filesIn(inPrefix(kCustomFolder)), installed);
    EXPECT_EQ(registryValue("DisplayVersion"), "0.9");
    EXPECT_TRUE(endedWith(uninstall(), 0));
    expectNothingLeft();
}

TEST_F(WindowsInstallerPages, TheInteractiveUninstallerEndsWithItsOwnExitCode) {
    ASSERT_TRUE(endedWith(install(kSetup), 0));
    const auto installed = filesIn(inPrefix(kDefaultFolder));
    const auto uninstallString = registryValue("UninstallString");
    ASSERT_TRUE(uninstallString);
    auto argv = commandLineArguments(*uninstallString);
    argv.erase(argv.begin());
    const std::string title = "Qx " QX_VERSION " Uninstall";
    stopWine();

    // While the game's file is held open as the running game holds it:
    // Retry or Cancel, and Cancel ends it with code 2, nothing changed.
    holder_.emplace(startShown({QX_HOLD_FILE, kDefaultFolder + "\\qx.exe"}));
    const auto deadline = std::chrono::steady_clock::now() + kWinePatience;
    while (holder_->stderrText().find("holding") == std::string::npos && holder_->running() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    {
        Child uninstaller = startShown(argv);
        const auto [walked, printed] =
            walk(title, {"until:Uninstall Qx", "click:1", "until:Close it, then click Retry", "dump", "click:2"});
        ASSERT_TRUE(walked) << printed;
        EXPECT_TRUE(endedWith(uninstaller.waitFor(kWinePatience), 2)) << uninstaller.stderrText();
    }
    EXPECT_EQ(filesIn(inPrefix(kDefaultFolder)), installed);
    EXPECT_TRUE(registryKey(kUninstallKey));
    stopWine();
    holder_->waitFor(kWinePatience);
    holder_.reset();

    // Then through to its end: code 0, and nothing left.
    Child uninstaller = startShown(argv);
    // (The finish page's own words: the progress page says "Qx is removed" too.)
    const auto [walked, printed] =
        walk(title, {"until:Uninstall Qx", "click:1", "until:removed from this computer", "click:1"});
    ASSERT_TRUE(walked) << printed;
    EXPECT_TRUE(endedWith(uninstaller.waitFor(kWinePatience), 0)) << uninstaller.stderrText();
    waitForWineToFinish();
    expectNothingLeft();
}

TEST_F(Windows, AtOneAndAHalfTimesTheDensityTheWindowIsScaledAndShowsTheSameScene) {
    // 150 % in the display settings: 144 dots per inch.
    const RegistryValue density("HKCU\\Control Panel\\Desktop", "LogPixels", 144);
    ASSERT_TRUE(density.set());
    ASSERT_TRUE(startPlaying());
    const Placement where = game_->placement();
    EXPECT_EQ(where.width, 900);
    EXPECT_EQ(where.height, 900);
    // The picture fills the window: the same scene, measured at 600 px.
    const auto frame = game_->waitForFrame([](const Frame& f) {
        if (f.width() != 900 || f.height() != 900) {
            return false;
        }
        const Frame small = sampledDown(f, 600);
        return !viewOf(small).board.empty() && showsBallAt(small, 0.0, 1.0, 0.6, 3.0);
    });
    ASSERT_TRUE(frame) << "no scaled start scene";
    const Frame small = sampledDown(*frame, 600);
    const SceneView view = viewOf(small);
    const WindowRect atTheStart = boardSeenAt(0.0, 0.0);
    EXPECT_NEAR(view.board.width(), atTheStart.width(), 3);
    EXPECT_NEAR(view.board.bottom, atTheStart.bottom, 3);
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{897, 2}, std::pair{150, 90}, std::pair{750, 90}}) {
        EXPECT_TRUE(isBackgroundGrey(frame->at(x, y))) << x << "," << y;
    }
    game_->press(XK_Right);
    EXPECT_TRUE(game_->waitForFrame(
        [](const Frame& f) { return f.width() == 900 && showsBallAt(sampledDown(f, 600), 0.1, 1.0, 0.6, 3.0); }));
    game_->press(XK_Escape);
    EXPECT_TRUE(endsWithCode(*game_, 0, kWinePatience));
}

TEST_F(Windows, WhereTheScaledWindowDoesNotFitTheScreenTheLargestSquareThatFitsIsTaken) {
    // 200 % in the display settings on the tests' screen of 1280 x 1024:
    // 1200 pixels and the window's frame are more than its height.
    const RegistryValue density("HKCU\\Control Panel\\Desktop", "LogPixels", 192);
    ASSERT_TRUE(density.set());
    ASSERT_TRUE(startPlaying());
    const Placement where = game_->placement();
    EXPECT_EQ(where.width, where.height) << "the window is not square";
    EXPECT_LT(where.height, 1024) << "the window does not fit the screen";
    EXPECT_GE(where.height, 1024 - 80) << "the window is smaller than what fits";
    EXPECT_GE(where.y, 0);
    // The picture keeps its shape: the same scene, measured at 600 px.
    const int side = where.width;
    const auto frame = game_->waitForFrame([&](const Frame& f) {
        return f.width() == side && f.height() == side && !viewOf(sampledDown(f, 600)).board.empty() &&
               showsBallAt(sampledDown(f, 600), 0.0, 1.0, 0.6, 3.0);
    });
    ASSERT_TRUE(frame) << "no start scene filling the " << side << " px window";
    const SceneView view = viewOf(sampledDown(*frame, 600));
    const WindowRect atTheStart = boardSeenAt(0.0, 0.0);
    EXPECT_NEAR(view.board.width(), atTheStart.width(), 3);
    EXPECT_NEAR(view.board.top, atTheStart.top, 3) << "the board is squashed";
    EXPECT_NEAR(view.board.bottom, atTheStart.bottom, 3) << "the board is squashed";
    game_->press(XK_Escape);
    EXPECT_TRUE(endsWithCode(*game_, 0, kWinePatience));
}

TEST_F(Windows, MovedToADenserMonitorTheWindowTakesTheSuggestedSizeAndTheSceneFillsIt) {
    ASSERT_TRUE(startPlaying());
    ASSERT_TRUE(ballSeenAt(0.0, 1.0, 0.6));
    // What Windows sends when the window moves to a monitor at 150 %: the
    // density, and a window 300 pixels larger each way.
    std::string errors;
    const auto sent = runInWine({QX_WINE64, QX_SEND_DPI_CHANGED, "144", "300"}, {}, &errors);
    ASSERT_TRUE(sent && !sent->signalled && sent->code == 0) << errors;
    EXPECT_TRUE(game_->waitUntil([&] {
        const Placement where = game_->placement();
        return where.width == 900 && where.height == 900;
    })) << "the window kept "
        << game_->placement().width << " x " << game_->placement().height;
    // The picture follows: the same scene, measured at 600 px, and still
    // answering the keys.
    EXPECT_TRUE(game_->waitForFrame([](const Frame& f) {
        return f.width() == 900 && !viewOf(sampledDown(f, 600)).board.empty() &&
               showsBallAt(sampledDown(f, 600), 0.0, 1.0, 0.6, 3.0);
    })) << "no start scene filling the larger window";
    game_->press(XK_Right);
    EXPECT_TRUE(game_->waitForFrame(
        [](const Frame& f) { return f.width() == 900 && showsBallAt(sampledDown(f, 600), 0.1, 1.0, 0.6, 3.0); }));
}

TEST(WindowsWithoutADisplay, WineFailsClearlyAndDoesNotHang) {
    std::string errors;
    const auto exit = runInWine({QX_WINE64, QX_WINDOWS_EXECUTABLE}, {"DISPLAY"}, &errors);
    ASSERT_TRUE(exit) << "wine hangs without a display";
    EXPECT_FALSE(exit->signalled) << "signal " << exit->code;
    EXPECT_NE(exit->code, 0);
    EXPECT_FALSE(errors.empty()) << "no word of why";
    std::cout << "without a display wine said:\n" << errors;
    stopWine();
}

}  // namespace
