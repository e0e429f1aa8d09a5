#include "framework/PathRules.h"
#include <gtest/gtest.h>

namespace {
TEST(InstanceName, IsTheFileNameWithoutFolderAndExtension) {
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"D:\\Setup.exe", "Setup"},
        {"C:\\Program Files\\Disc\\Setup.exe", "Setup"},
        {"\\\\server\\share\\Setup.EXE", "Setup"},
        {"D:/cd/Setup2.exe", "Setup2"},
        {"setup.v2.exe", "setup.v2"}, // only the last full stop starts the extension
        {"C:\\dir.d\\Setup", "Setup"}, // a full stop in a folder name is not an extension
        {"Setup", "Setup"},
        {"C:\\cd\\.exe", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fw::InstanceNameFromPath(c.path), c.expected) << c.path;
}

// The folder the program makes current so that the disc's files are found by bare name.
TEST(FolderFromPath, KeepsTheSeparatorSoThatADriveRootStaysTheRoot) {
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        // "D:" would be the current folder of D:, wherever a prompt last stood on that drive.
        {"D:\\Setup.exe", "D:\\"},
        {"D:\\cd\\Setup.exe", "D:\\cd\\"},
        {"C:\\Program Files\\Disc\\Setup.exe", "C:\\Program Files\\Disc\\"},
        {"\\\\server\\share\\Setup.exe", "\\\\server\\share\\"},
        {"\\\\?\\D:\\Setup.exe", "\\\\?\\D:\\"},
        {"D:/cd/Setup.exe", "D:/cd/"},
        {"C:\\dir.d\\Setup", "C:\\dir.d\\"},
        {"Setup.exe", ""}, // no folder: nothing to make current
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(fw::FolderFromPath(c.path), c.expected) << c.path;
}
} // namespace
