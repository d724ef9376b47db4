// tiksweep.exe carries a version resource, as Explorer's Properties and installers read it.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

namespace tiksweep::testing {
namespace {

// Builds the path for the wide-character calls. An absolute Unix path gets the drive that Wine
// maps to the root by default, so /build/a.exe becomes Z:\build\a.exe.
std::wstring programPath() {
  std::string path = TIKSWEEP_BINARY;
  if (!path.empty() && path.front() == '/') path = "Z:" + path;
  std::wstring wide;
  for (const char c : path) wide += c == '/' ? L'\\' : static_cast<wchar_t>(c);
  return wide;
}

// Cuts each wide character to one char, which keeps ASCII text intact. The text must end in a
// null.
std::string narrow(const wchar_t* text) {
  std::string result;
  for (; *text != L'\0'; ++text) result += static_cast<char>(*text);
  return result;
}

TEST(VersionResource, NamesTheProductItsVersionAndItsLicence) {
  const std::wstring program = programPath();
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
  ASSERT_GT(size, 0u) << "no version resource";
  // The pointers that VerQueryValueW hands out point into this buffer, so it has to outlive them.
  std::string block(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, block.data()));
  auto text = [&](const wchar_t* name) {
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    // A missing entry yields an empty string, so the comparison below fails with the expected text
    // shown.
    if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || length == 0) return std::string();
    return narrow(static_cast<const wchar_t*>(value));
  };
  EXPECT_EQ(text(L"ProductName"), "Tiksweep");
  EXPECT_EQ(text(L"ProductVersion"), TIKSWEEP_VERSION);
  EXPECT_EQ(text(L"FileVersion"), TIKSWEEP_VERSION);
  EXPECT_EQ(text(L"OriginalFilename"), "tiksweep.exe");
  EXPECT_EQ(text(L"LegalCopyright"), "Copyright (c) 2026 The Tiksweep Developers. MIT License.");
  EXPECT_EQ(text(L"CompanyName"), "The Tiksweep Developers");

  void* fixed = nullptr;
  UINT length = 0;
  // The root query returns the binary block, whose length is in bytes.
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", &fixed, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
  EXPECT_EQ(info->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(info->dwFileType, static_cast<DWORD>(VFT_APP));
  // Each DWORD packs two numbers: 0x00010002 and 0x00030000 give "1.2.3". The lowest word is not
  // compared.
  const std::string version = std::to_string(HIWORD(info->dwFileVersionMS)) + "." +
                              std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
                              std::to_string(HIWORD(info->dwFileVersionLS));
  EXPECT_EQ(version, TIKSWEEP_VERSION);
}

}  // namespace
}  // namespace tiksweep::testing
