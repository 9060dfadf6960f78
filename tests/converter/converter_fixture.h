// A temporary folder with a Chinese name for the converter's tests, paths in both forms
// (UTF-8 on the disk, GBK inside), and the job run on the test's own thread with its
// posted messages collected.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "converter/Converter.h"

struct Progress {
    int percent;
    std::string text;  // GBK
};

// File permissions as an ordinary user meets them, for the calling thread: root writes
// into folders without write permission otherwise.
class AsOrdinaryUser {
public:
    // The folder and the folders above it are opened to the user.
    explicit AsOrdinaryUser(const std::string& dir);
    ~AsOrdinaryUser();
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;
};

class ConverterTest : public ::testing::Test {
public:
    static std::string ReadFile(const std::string& diskPath);

protected:
    void SetUp() override;
    void TearDown() override;

    // The disk path of a name (UTF-8) in the folder, and the same path as the system holds it.
    std::string Disk(const std::string& utf8Name) const { return dir_ + "/" + utf8Name; }
    CString Gbk(const std::string& utf8Name) const;
    static bool Exists(const std::string& diskPath);

    // Runs one job; progress and the done message it posted are collected.
    int Run(const std::string& oldName, const std::string& newName, int work = 1, int library = 1,
            HANDLE stop = nullptr);
    // The report as it is on the disk (GBK).
    std::string Report(const std::string& newNameWithoutExt) const;

    std::string dir_;
    std::vector<Progress> progress_;
    int done_ = -1;
    int doneCount_ = 0;
};
