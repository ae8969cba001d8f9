// lanyi-harvester.exe's resources, read the way Windows reads them: its
// icon in every size Windows shows it in, each one drawn, and its version
// information in Chinese and English with the project's version.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "text/wide_text.h"
#include "win32/app_icon_id.h"

namespace lanyi {
namespace {

// The build's path (a Linux path under Wine, whose drive Z: is the root).
std::wstring program_path() {
    // The build's path is converted to wide text first and its slashes turned into backslashes
    // afterwards, so "/build/x.exe" becomes "Z:\build\x.exe".
    std::wstring path = utf8_to_wide(std::string("Z:") + LANYI_HARVESTER);
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    return path;
}

#pragma pack(push, 2)
// One entry of an RT_GROUP_ICON directory; the 2-byte packing keeps `bytes` at offset 8 and `id`
// at offset 12, giving the 14-byte entries the resource holds. `id` is the RT_ICON resource of
// that image.
struct IconGroupEntry {
    BYTE width, height, colors, reserved;
    WORD planes, bits;
    DWORD bytes;
    WORD id;
};
struct IconGroup {
    WORD reserved, type, count;
    // The 6-byte header is followed by `count` entries; the one-element array is indexed past its
    // end, up to count.
    IconGroupEntry entries[1];
};
#pragma pack(pop)

struct Pixel {
    // A 32-bit BI_RGB bitmap stores each pixel's bytes in blue, green, red, alpha order.
    BYTE blue, green, red, alpha;
};

// The icon's colour pixels, top row first.
std::vector<Pixel> pixels_of(HICON icon, int size) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return {};
    std::vector<Pixel> pixels(static_cast<std::size_t>(size) * size);
    BITMAPINFO format{};
    // The negative height asks GetDIBits for a top-down bitmap, so row 0 of the vector is the
    // icon's top row.
    format.bmiHeader = {sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HDC dc = GetDC(nullptr);
    // An icon without a colour bitmap copies no rows; GetIconInfo's bitmaps are the caller's and
    // are deleted here either way.
    const int rows = info.hbmColor ? GetDIBits(dc, info.hbmColor, 0, size, pixels.data(), &format, DIB_RGB_COLORS) : 0;
    ReleaseDC(nullptr, dc);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    // Fewer rows than the size gives an empty vector, which the caller's size assertion then
    // reports.
    if (rows != size) return {};
    return pixels;
}

TEST(ProgramResources, IconInEverySizeWindowsShowsDrawnWithTransparentCorners) {
    // The program is loaded as data only, so its resources can be read without running any of its
    // code.
    HMODULE program = LoadLibraryExW(program_path().c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(program, nullptr) << "cannot open " << LANYI_HARVESTER;
    HRSRC group_resource = FindResourceW(program, MAKEINTRESOURCEW(LANYI_APP_ICON_ID), RT_GROUP_ICON);
    ASSERT_NE(group_resource, nullptr) << "no icon group " << LANYI_APP_ICON_ID;
    auto* group = static_cast<BYTE*>(LockResource(LoadResource(program, group_resource)));
    ASSERT_NE(group, nullptr);
    const auto& directory = *reinterpret_cast<const IconGroup*>(group);

    std::set<int> sizes;
    for (WORD i = 0; i < directory.count; ++i) {
        const IconGroupEntry& entry = directory.entries[i];
        EXPECT_EQ(entry.bits, 32) << "entry " << i;
        // A width byte cannot hold 256, so 0 stands for 256; the set must then be exactly the four
        // sizes.
        sizes.insert(entry.width == 0 ? 256 : entry.width);
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 32, 48, 256}));

    for (int size : sizes) {
        SCOPED_TRACE(size);
        // The image Windows picks for the size, decoded as for the screen.
        const int id = LookupIconIdFromDirectoryEx(group, TRUE, size, size, LR_DEFAULTCOLOR);
        HRSRC image_resource = FindResourceW(program, MAKEINTRESOURCEW(id), RT_ICON);
        ASSERT_NE(image_resource, nullptr);
        auto* image = static_cast<BYTE*>(LockResource(LoadResource(program, image_resource)));
        HICON icon = CreateIconFromResourceEx(image, SizeofResource(program, image_resource), TRUE, 0x00030000, size,
                                              size, LR_DEFAULTCOLOR);
        ASSERT_NE(icon, nullptr);
        const std::vector<Pixel> pixels = pixels_of(icon, size);
        DestroyIcon(icon);
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(size) * size);
        const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * size + x]; };
        // The rounded tile leaves the corners clear; its middle is solid.
        EXPECT_EQ(at(0, 0).alpha, 0);
        EXPECT_EQ(at(size - 1, 0).alpha, 0);
        EXPECT_EQ(at(size / 2, size / 2).alpha, 255);
        // The tile's left edge, beside the card, is teal.
        const Pixel edge = at(size * 6 / 64, size / 2);
        EXPECT_EQ(edge.alpha, 255);
        // Teal here means green and blue each exceed red by more than 60; the golden handle's red
        // exceeds its blue by more than 60.
        EXPECT_GT(edge.green, edge.red + 60);
        EXPECT_GT(edge.blue, edge.red + 60);
        // The magnifier's golden handle is at the bottom right, the right way up.
        const Pixel handle = at(size * 54 / 64, size * 54 / 64);
        EXPECT_EQ(handle.alpha, 255);
        EXPECT_GT(handle.red, handle.blue + 60);
    }
    FreeLibrary(program);
}

std::wstring version_value(const std::vector<BYTE>& info, const std::wstring& name) {
    void* value = nullptr;
    UINT length = 0;
    // A missing name or an empty value gives "(none)", so the failure message shows plainly that
    // nothing was found.
    if (!VerQueryValueW(info.data(), name.c_str(), &value, &length) || length == 0) return L"(none)";
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);  // less the terminating zero
}

TEST(ProgramResources, VersionInformationInChineseAndEnglish) {
    const std::wstring path = program_path();
    DWORD ignored = 0;
    // The size is 0 when the file has no version information, leaving the vector empty for the
    // next assertion.
    std::vector<BYTE> info(GetFileVersionInfoSizeW(path.c_str(), &ignored));
    ASSERT_FALSE(info.empty()) << "no version information in " << LANYI_HARVESTER;
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // The fixed block must carry the VS_FIXEDFILEINFO signature before its other fields are read.
    ASSERT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                          std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                          std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
                          std::to_string(LOWORD(fixed->dwFileVersionLS));
    std::string expected = LANYI_PROJECT_VERSION;
    for (auto dots = std::count(expected.begin(), expected.end(), '.'); dots < 3; ++dots) expected += ".0";
    EXPECT_EQ(numbers, expected);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    // The languages listed, each with its strings: Simplified Chinese first.
    WORD* languages = nullptr;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&languages),
                               &length));
    // The translation value is pairs of WORDs, a language and a code page; 8 bytes means exactly
    // two pairs: Simplified Chinese and US English, each with code page 1200 (UTF-16).
    ASSERT_EQ(length, 8u);
    EXPECT_EQ(languages[0], 0x0804);
    EXPECT_EQ(languages[1], 1200);
    EXPECT_EQ(languages[2], 0x0409);
    EXPECT_EQ(languages[3], 1200);

    const std::wstring version = utf8_to_wide(LANYI_PROJECT_VERSION);
    const struct {
        const wchar_t* block;
        const wchar_t* name;
        std::wstring expected;
    } cases[] = {
        {L"080404b0", L"ProductName", L"澜驿采集"},
        {L"080404b0", L"FileDescription", L"澜驿采集"},
        {L"040904b0", L"ProductName", L"Lanyi Harvester"},
        {L"040904b0", L"FileDescription", L"Lanyi Harvester"},
        {L"080404b0", L"ProductVersion", version},
        {L"080404b0", L"FileVersion", version},
        {L"040904b0", L"ProductVersion", version},
        {L"040904b0", L"FileVersion", version},
        {L"080404b0", L"OriginalFilename", L"lanyi-harvester.exe"},
    };
    for (const auto& c : cases) {
        // Each block name is the language and code page in hex, 0804 or 0409 followed by 04b0;
        // both sides are compared as UTF-8 so a mismatch prints readably, with the path looked up.
        const std::wstring name = std::wstring(L"\\StringFileInfo\\") + c.block + L"\\" + c.name;
        EXPECT_EQ(wide_to_utf8(version_value(info, name)), wide_to_utf8(c.expected)) << wide_to_utf8(name);
    }
}

}  // namespace
}  // namespace lanyi
