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
#include <sstream>
#include <thread>

#include "checks.h"
#include "play_cases.h"
#include "support/game_process.h"
#include "support/scene_view.h"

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
constexpr const char* kInstalledFiles[] = {"qx.exe", "LICENSE.txt", "README.txt", "THIRD-PARTY-NOTICES.txt",
                                           "uninstall.exe"};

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

// The file a Windows shortcut (.lnk) starts: the local path its link
// information holds.
std::optional<std::string> shortcutTarget(const std::string& lnk) {
    auto u16 = [&](size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(lnk[at]) | static_cast<unsigned char>(lnk[at + 1])
                                                                               << 8);
    };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    constexpr size_t kHeaderSize = 0x4c;
    constexpr unsigned kHasTargetList = 0x1, kHasLinkInfo = 0x2;
    if (lnk.size() < kHeaderSize || u32(0) != kHeaderSize) {
        return std::nullopt;
    }
    const unsigned flags = u32(0x14);
    size_t at = kHeaderSize;
    if (flags & kHasTargetList) {
        at += 2 + u16(at);
    }
    if (!(flags & kHasLinkInfo) || at + 20 > lnk.size()) {
        return std::nullopt;
    }
    const size_t path = at + u32(at + 16);  // LocalBasePathOffset
    const size_t end = lnk.find('\0', path);
    if (path >= lnk.size() || end == std::string::npos) {
        return std::nullopt;
    }
    return lnk.substr(path, end - path);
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
                           folder + "THIRD-PARTY-NOTICES.txt\n");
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
    EXPECT_TRUE(fs::is_regular_file(shortcut)) << "no Start menu shortcut";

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

    // The uninstaller as the system runs it without a question; it goes on
    // in a copy of itself, so the test waits for wine to have finished.
    const auto quiet = values->at("QuietUninstallString").second;
    const auto uninstalled = runInWine({QX_WINE64, installDir + "\\uninstall.exe", "/S"});
    ASSERT_TRUE(uninstalled && !uninstalled->signalled && uninstalled->code == 0) << quiet;
    waitForWineToFinish();
    EXPECT_FALSE(fs::exists(folder)) << "the folder stays";
    EXPECT_FALSE(fs::exists(shortcut)) << "the shortcut stays";
    EXPECT_FALSE(registryKey(key)) << "the uninstall key stays";
}

// The installer's and the uninstaller's cases beyond a plain install: the
// folders a test may install to, the key, the shortcut, and each file's
// time of writing, which shows whether a run changed anything.
const std::string kUninstallKey = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Qx";
const std::string kDefaultFolder = "C:\\Program Files\\Qx";
const std::string kCustomFolder = "C:\\Games\\Qx";
const fs::path kShortcut = kPrefix / "drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Qx.lnk";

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

std::optional<std::string> registryValue(const std::string& name) {
    const auto values = registryKey(kUninstallKey);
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

    // No Qx in the prefix, whatever an earlier test left.
    void removeEveryInstall() {
        runInWine({QX_WINE64, "reg", "delete", kUninstallKey, "/f", "/reg:64"});
        waitForWineToFinish();
        for (const std::string& folder : {kDefaultFolder, kCustomFolder}) {
            fs::remove_all(inPrefix(folder));
        }
        fs::remove(kShortcut);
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

    // The quiet uninstall as the system runs it: the uninstaller goes on in
    // a copy of itself, so it is waited for through wine.
    static std::optional<Exit> uninstall(const std::string& folder) {
        const auto exit = runInWine({QX_WINE64, folder + "\\uninstall.exe", "/S"});
        waitForWineToFinish();
        return exit;
    }

    // The same, run from a copy in the scratch folder, as the uninstaller
    // runs itself, so that its own exit code comes back. The folder after
    // "_?=" is the rest of the command line, unquoted, as cmd passes it.
    std::optional<Exit> uninstallForItsExitCode(const std::string& folder) {
        const fs::path copy = fs::path(QX_WINDOWS_SCRATCH) / "uninstall-copy.exe";
        fs::copy_file(inPrefix(folder) / "uninstall.exe", copy, fs::copy_options::overwrite_existing);
        const auto exit = runInWine({QX_WINE64, "cmd", "/c", windowsPath(copy.string()) + " /S _?=" + folder});
        settle();
        return exit;
    }

    // An installer of version 0.9 made from the same script, whose README
    // says so: an older build to upgrade from.
    static std::string olderInstaller() {
        const fs::path stage = fs::path(QX_WINDOWS_SCRATCH) / "older";
        fs::create_directories(stage);
        const fs::path shipped = fs::path(QX_WINDOWS_DIST).parent_path() / "stage" / ("Qx-" QX_VERSION);
        for (const char* file : {"qx.exe", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt"}) {
            fs::copy_file(shipped / file, stage / file, fs::copy_options::overwrite_existing);
        }
        std::ofstream(stage / "README.txt") << "Qx 0.9\r\n";
        const std::string setup = (fs::path(QX_WINDOWS_SCRATCH) / "Qx-0.9-setup.exe").string();
        Child makensis = Child::start({QX_MAKENSIS, "-V2", "-NOCD", "-DQX_VERSION=0.9", "-DQX_VERSION_QUAD=0.9.0.0",
                                       "-DQX_PUBLISHER=The Qx developers", "-DQX_STAGE=" + stage.string(),
                                       "-DQX_ICON=" QX_WINDOWS_ICON, "-DQX_OUTFILE=" + setup,
                                       QX_WINDOWS_INSTALLER_SCRIPT},
                                      {}, {}, /*captureStderr=*/true);
        const auto made = makensis.waitFor(kWinePatience);
        EXPECT_TRUE(endedWith(made, 0)) << makensis.stderrText();
        return setup;
    }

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
        for (const std::string& folder : {kDefaultFolder, kCustomFolder}) {
            EXPECT_FALSE(fs::exists(inPrefix(folder))) << folder << " stays";
        }
        EXPECT_FALSE(fs::exists(kShortcut)) << "the shortcut stays";
        EXPECT_FALSE(registryKey(kUninstallKey)) << "the uninstall key stays";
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
    EXPECT_TRUE(endedWith(uninstallForItsExitCode(kDefaultFolder), 2)) << "the uninstaller went on";
    EXPECT_EQ(filesIn(inPrefix(kDefaultFolder)), installed);
    EXPECT_TRUE(fs::exists(kShortcut));
    EXPECT_EQ(registryValue("InstallLocation"), kDefaultFolder);
    EXPECT_TRUE(game_->running());

    // Once the game has ended, the uninstaller removes everything.
    game_->press(XK_Escape);
    ASSERT_TRUE(endsWithCode(*game_, 0, kWinePatience));
    game_.reset();
    stopWine();
    EXPECT_TRUE(endedWith(uninstall(kDefaultFolder), 0));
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
    const auto exit = uninstallForItsExitCode(kDefaultFolder);
    ASSERT_TRUE(exit && !exit->signalled);
    EXPECT_EQ(exit->code, 3010 & 0xff);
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

        EXPECT_TRUE(endedWith(uninstall(kCustomFolder), 0));
        expectNothingLeft();
    }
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
    })) << "the window kept " << game_->placement().width << " x " << game_->placement().height;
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
